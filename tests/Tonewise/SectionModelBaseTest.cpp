/*
 * Checks the shared base of the section models through a small concrete section holding a flag, a
 * whole number and a level. The fixture puts that section on a real clip and records its signals,
 * so a test writes through the model and then compares the clip's stored properties and the
 * recorded pairs of id and value. Those pairs pile up during a test, so they are cleared between
 * steps. The path, comparison and component helpers are checked beside it, and the last test
 * builds a multi model from several clip models with a creator that counts its calls.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/SectionModelHalvernBase.h"
#include "Tonewise/SectionModelHelpers.h"
#include "hbe/PropertyList.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/TonewiseConstants.h"

namespace tw = app::Tonewise;

namespace {

TEST(SectionModelHelpers, PathsNumbersAndComparisons)
{
    EXPECT_EQ(tw::MakeNestedPath("ClaritySection", "Dynamics", "Enabled"), "ClaritySection/Dynamics/Enabled");
    // An empty part is not skipped: both separators stay, so a missing name gives a different path
    // instead of a shorter one.
    EXPECT_EQ(tw::MakeNestedPath("a", "", "c"), "a//c");
    EXPECT_EQ(tw::MakeNestedPath("a", "b"), "a/b");
    EXPECT_EQ(tw::MakeNestedPath("a", "b", "7", "Value"), "a/b/7/Value");
    EXPECT_EQ(tw::MakeComponentUuidPath("VolumeSection", "Gain"), "VolumeSection/Gain/UUID");
    EXPECT_EQ(tw::IntToString(-1), "-1");
    EXPECT_EQ(tw::IntToString(7), "7");

    struct Near {
        float a, b, tolerance;
        bool near;
    };
    // The tolerance is relative to the values: 0 and 0.00001 differ by far less than 0.001 and are
    // still not near. The bound is inclusive, since equal values pass with a tolerance of 0 while
    // 2.0 and the next float above it do not.
    const Near rows[] = {
        {1.0f, 1.0005f, 0.001f, true},  {1.0f, 1.002f, 0.001f, false},     {-1.0f, -1.0005f, 0.001f, true},
        {0.0f, 0.0f, 0.001f, true},     {0.0f, 0.00001f, 0.001f, false},   {2.0f, 2.0f, 0.0f, true},
        {2.0f, 2.0000002f, 0.0f, false}, {-0.5f, 0.5f, 0.001f, false},
    };
    for (const Near& r : rows)
        EXPECT_EQ(tw::IsNearlyEqual(r.a, r.b, r.tolerance), r.near) << r.a << " " << r.b << " " << r.tolerance;

    struct Ends {
        const char* path;
        const char* part;
        bool starts, ends;
    };
    // An empty part counts as a prefix but not as a suffix. A part longer than the path matches
    // neither way, and a part found in the middle is no match either.
    const Ends ends[] = {
        {"", "Duration", false, false},
        {"DurationSection/TargetDuration", "", true, false},
        {"DurationSection/TargetDuration", "DurationSection", true, false},
        {"VolumeSection/Gain/UUID", "UUID", false, true},
        {"VolumeSection/UUID/Value", "UUID", false, false},
        {"UUID", "VolumeSection/Gain/UUID", false, false},
    };
    for (const Ends& e : ends) {
        EXPECT_EQ(tw::PathStartsWith(e.path, e.part), e.starts) << e.path << " / " << e.part;
        EXPECT_EQ(tw::PathEndsWith(e.path, e.part), e.ends) << e.path << " / " << e.part;
    }
}

/// A section with an on/off parameter, a whole-number one and a level.
class TestSection : public tw::SectionModelHalvernBase {
public:
    // Each row starts with id, default, minimum and maximum. Normalised values run linearly over
    // that range, so a level of 60 in 0 to 100 is 0.6.
    explicit TestSection(boost::intrusive_ptr<hbe::Clip> clip)
        : SectionModelHalvernBase("mode_dialogue", std::move(clip), "TestSection", 0,
                                  {{0, 1.0f, 0.0f, 1.0f, 0, "on", "On", "ON"},
                                   {1, 0.0f, -10.0f, 10.0f, tonewise::ParamDefinition::kFlag_Integer, "steps", "Steps",
                                    "STEPS"},
                                   {2, 40.0f, 0.0f, 100.0f, 0, "level", "Level", "LEVEL"}},
                                  false)
    {
    }
    std::string GetName() const override { return "model_test"; }
};

class SectionModelBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(48000 * 4);
        clip = sessiontest::AddClip(session, sessiontest::AddTrack(session), 0, 48000);
        model = new TestSection(clip);
        // The notices carry normalised values. The model is not made active here, so a test that
        // wants to hear the clip's own changes calls SetActive itself.
        heard = model->RegisterForModelChanges([this](int id, float v) { notices.emplace_back(id, v); });
    }

    sessiontest::SessionPtr session;
    sessiontest::ClipPtr clip;
    boost::intrusive_ptr<TestSection> model;
    std::vector<std::pair<int, float>> notices;
    // Declared last, so it is destroyed first and disconnects before the vector its callback fills
    // goes away.
    boost::signals2::scoped_connection heard;
};

TEST_F(SectionModelBase, ReadsDefaultsConvertsAndWritesOnlyRealChanges)
{
    float value = -1.0f;
    EXPECT_EQ(model->GetParamNormalized(0, value), 0);
    EXPECT_EQ(value, 1.0f) << "no stored flag: the default, on";
    float physical = 0.0f;
    model->ReadStoredParamValue("Level", 2, physical);
    EXPECT_EQ(physical, 40.0f);

    // 40.02 differs from the current 40 by a factor of 0.0005, which is inside the 0.001
    // tolerance. The write is dropped whole: no notice, and the default stays unstored, as the
    // failing read below shows.
    model->WriteStoredParamValue("Level", 2, 40.0f * 1.0005f);
    EXPECT_TRUE(notices.empty()) << "within 0.1 %";
    EXPECT_FALSE(tw::GetClipProperty(clip, model->GetParamValuePath("TestSection", "Level", 2), physical));
    model->WriteStoredParamValue("Level", 2, 60.0f);
    EXPECT_EQ(notices, (std::vector<std::pair<int, float>>{{2, 0.6f}}));
    model->ReadStoredParamValue("Level", 2, physical);
    EXPECT_EQ(physical, 60.0f);

    // Whole numbers: the library's value rounded.
    const std::pair<float, float> rounding[] = {{4.9f, 5.0f}, {4.4f, 4.0f}, {-2.6f, -3.0f}};
    // For 4.9 the normalised input is 14.9 / 20 = 0.745, which maps back to 4.9 and is then
    // rounded to 5.
    for (const auto& [raw, rounded] : rounding) {
        ASSERT_TRUE(model->ToPhysical(1, (raw + 10.0f) / 20.0f, physical));
        EXPECT_FLOAT_EQ(physical, rounded) << raw;
    }
    // Rounding also happens on the way in: 4.5 becomes 5, and (5 + 10) / 20 is 0.75, where the
    // unrounded value would give 0.725.
    ASSERT_TRUE(model->ToNormalized(1, 4.5f, value));
    EXPECT_FLOAT_EQ(value, 0.75f);
    // One id past the last and one below the first. The conversions must leave their output alone
    // when they fail, which the preset 9 makes visible.
    for (int id : {3, -1}) {
        value = physical = 9.0f;
        EXPECT_FALSE(model->ToPhysical(id, 0.5f, physical));
        EXPECT_FALSE(model->ToNormalized(id, 0.5f, value));
        EXPECT_EQ(value, 9.0f);
        EXPECT_EQ(model->GetParamNormalized(id, value), tonewise::kResult_ParamNotRecognized);
        EXPECT_EQ(model->SetParamNormalized(id, 0.5f), tonewise::kResult_ParamNotRecognized);
        EXPECT_FALSE(model->GetParamDefinition(id).IsValid());
    }
}

TEST_F(SectionModelBase, TheSectionSwitchAndItsNotices)
{
    bool on = false;
    // With no stored flag the call returns an error code and still fills in the default, so the
    // code alone does not tell a caller that the section is off.
    EXPECT_EQ(model->GetSectionEnabled(on), tonewise::kResult_ValueNotRetrievable);
    EXPECT_TRUE(on);
    model->SetActive(true);
    // The switch is on strictly above 0.5. With the model active, the stored flag comes back
    // through the clip as a change of the whole section, id -1.
    EXPECT_EQ(model->SetParamNormalized(0, 0.5f), 0);
    EXPECT_EQ(model->GetSectionEnabled(on), 0);
    EXPECT_FALSE(on) << "0.5 is off";
    EXPECT_EQ(notices, (std::vector<std::pair<int, float>>{{-1, 0.0f}})) << "heard back from the clip";
    model->SetParamNormalized(0, 0.51f);
    model->GetSectionEnabled(on);
    EXPECT_TRUE(on);
    notices.clear();
    model->SetParamNormalized(0, 0.9f);
    EXPECT_TRUE(notices.empty()) << "already on: nothing written";

    // Even an empty list signals the whole section, here with the value -1, whereas the change
    // heard from the clip carried 0.
    EXPECT_EQ(model->SetParamsNormalized({}), 0);
    EXPECT_EQ(notices, (std::vector<std::pair<int, float>>{{-1, -1.0f}}));

    // Changes elsewhere: another root key, or paths of another section, are not the section's.
    notices.clear();
    const boost::intrusive_ptr<hbe::PropertyList> list = clip->GetPropertyList();
    // The root key and the path must both fit. The first call has the right path under a wrong
    // key, the second the right key with a foreign path.
    list->NotifyPropertyChanged(false, zvcore::utility::ImmutableString("Other"), {"TestSection/Enabled"});
    list->NotifyPropertyChanged(false, tonewise::kBasicAdjustmentsProperty, {"OtherSection/Enabled"});
    EXPECT_TRUE(notices.empty());
    model->SetActive(false);
    list->NotifyPropertyChanged(false, tonewise::kBasicAdjustmentsProperty, {"TestSection/Enabled"});
    EXPECT_TRUE(notices.empty()) << "inactive";
}

TEST_F(SectionModelBase, SuspendedChangesAreQueued)
{
    model->SuspendSignaling();
    // All three writes are real changes to one id. The queue keeps a single entry per id with its
    // latest value, 30 / 100 = 0.3.
    for (float level : {10.0f, 20.0f, 30.0f})
        model->WriteStoredParamValue("Level", 2, level);
    EXPECT_TRUE(notices.empty());
    model->ResumeSignaling(true);
    EXPECT_EQ(notices, (std::vector<std::pair<int, float>>{{2, 0.3f}})) << "one entry, the last value";

    notices.clear();
    model->SuspendSignaling();
    model->WriteStoredParamValue("Level", 2, 50.0f);
    // The model is not active in this test, so the clip's change is handed to it directly. The
    // whole-section entry replaces the queued one for the level, as a full refresh covers it.
    model->OnClipPropertyChanged(clip, tonewise::kBasicAdjustmentsProperty.str(), {"TestSection/Level/2/Value"});
    model->ResumeSignaling(true);
    EXPECT_EQ(notices, (std::vector<std::pair<int, float>>{{-1, -1.0f}})) << "only the whole section";

    notices.clear();
    model->SuspendSignaling();
    model->WriteStoredParamValue("Level", 2, 70.0f);
    model->ResumeSignaling(false);
    // A second resume, this time with delivery, shows that the first one emptied the queue and did
    // not just hold it back.
    model->ResumeSignaling(true);
    EXPECT_TRUE(notices.empty()) << "dropped";
}

TEST_F(SectionModelBase, AComponentsStoredFlagAndGuid)
{
    bool enabled = true;
    // A missing component flag reads as off and the read succeeds, unlike the section's own flag,
    // whose absence means on.
    EXPECT_TRUE(tw::ReadComponentEnabledProperty(clip, "TestSection", "Gain", enabled));
    EXPECT_FALSE(enabled);
    // The result tells whether anything was written. Absent counts as false, so false is a change
    // only once true has been stored.
    EXPECT_FALSE(tw::WriteComponentEnabledProperty(clip, "TestSection", "Gain", false)) << "false over nothing";
    EXPECT_TRUE(tw::WriteComponentEnabledProperty(clip, "TestSection", "Gain", true));
    EXPECT_TRUE(tw::WriteComponentEnabledProperty(clip, "TestSection", "Gain", false));
    EXPECT_TRUE(tw::ReadComponentUuidProperty(clip, "TestSection", "Gain").IsNil());
    const zvcore::utility::Guid guid = zvcore::utility::Guid::Create();
    // The GUID is stored as text and parsed on reading; no text, or no clip, gives the nil GUID.
    tw::SetClipProperty(clip, tw::MakeComponentUuidPath("TestSection", "Gain"), guid.AsStdString());
    EXPECT_EQ(tw::ReadComponentUuidProperty(clip, "TestSection", "Gain"), guid);
    EXPECT_TRUE(tw::ReadComponentUuidProperty(nullptr, "TestSection", "Gain").IsNil());
}

} // namespace

#include "Document/DocumentManager.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/SectionModelFactory.h"
#include "Tonewise/SessionHandler.h"
#include "tonewise/SectionMultiModel.h"

namespace {

TEST_F(SectionModelBase, AClassIsMadeOncePerClipIntoAMultiModel)
{
    // The session is made active before the handler and the multi model exist, because the creator
    // below expects to be handed this document.
    app::DocumentManager::Get().AddDocuments({session});
    app::DocumentManager::Get().SetActiveDocument(session);
    boost::intrusive_ptr<tw::SessionHandler> handler = new tw::SessionHandler();
    int made = 0;
    const tw::SectionModelCreator creator = [&](const std::string&, const tonewise::SectionDefinition&,
                                                const boost::intrusive_ptr<app::MultitrackDocument>& document,
                                                const boost::intrusive_ptr<hbe::Clip>& c, bool) -> tw::SectionModelPtr {
        EXPECT_EQ(document, session);
        ++made;
        return new TestSection(c);
    };
    const tonewise::ClipModelList models{new tw::MixTypeClipModel(clip), new tw::MixTypeClipModel(nullptr),
                                         new tw::MixTypeClipModel(clip)};
    tw::SectionModelPtr result;
    tw::CreateSectionMultiModel("mode_dialogue", {}, handler, models, false, result, creator);
    const auto* multi = dynamic_cast<tonewise::SectionMultiModel*>(result.get());
    ASSERT_NE(multi, nullptr);
    // Two of the three clip models share one clip, and the creator still runs for both: sections
    // are made per entry, not shared per clip. The entry without a clip never reaches the creator
    // but keeps its place, so indices match the input list.
    EXPECT_EQ(made, 2);
    ASSERT_EQ(multi->GetModels().size(), 3u);
    EXPECT_FALSE(multi->GetModels()[1]) << "a clip model without clip gives an empty entry";
    EXPECT_EQ(multi->GetAdjustmentsMode(), "mode_dialogue");

    tw::SectionModelPtr untouched = result;
    // Without a handler the output argument keeps its old value. An empty list of clip models,
    // tried next, does replace it, with a multi model that has no entries.
    tw::CreateSectionMultiModel("mode_dialogue", {}, nullptr, models, false, untouched, creator);
    EXPECT_EQ(untouched, result) << "another kind of handler makes nothing";
    tw::CreateSectionMultiModel("mode_dialogue", {}, handler, {}, false, untouched, creator);
    EXPECT_EQ(dynamic_cast<tonewise::SectionMultiModel*>(untouched.get())->GetModels().size(), 0u);
    // The document manager is shared by the whole test program, so the session is taken out again
    // for the tests that follow.
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    app::DocumentManager::Get().RemoveDocument(session);
}

} // namespace
