// The "TonewiseSection" class over a session's clips: its parameter names, reads, conversions and
// writes through models built per call, the IDs a model refuses (past the table, 2^31 and more),
// the error texts, a write without undo that marks the session changed and reaches no other
// session, read-only parameters, a section that keeps the mix type it was made under, every clip
// deleted, and the section and parameter constants.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SoundPanelTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/scripting/HvScriptObject.h"
#include "tonewise/SectionParams.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"

namespace {

using namespace soundpanel;
using Pan = tonewise::SectionModelPanParams;
using Loudness = tonewise::SectionModelLoudnessParams;
using Duration = tonewise::SectionModelDurationParams;

// The two error types separate a model that refuses the parameter ID from a section for which no
// model can be had at all.
constexpr int kUnusable = zvscripting::kScriptException_Unusable;
constexpr int kNoModel = zvscripting::kScriptException_MainThreadFailure;
const std::string kNotRecognized = "The supplied tonewise::ParamID was not recognized for this given action by the model";

// Fixture with one panel over two clips of the same session and the panel's pan section. Both
// clips are in dialogue mode before the panel is made, since a section keeps the mix type it was
// made under.
class SectionObject : public SoundPanelScripts {
protected:
    void SetUp() override
    {
        // The base goes first because the clips used below come from it.
        SoundPanelScripts::SetUp();
        // The clips' mode set as the panel's own edits set it, so the session starts unchanged.
        SetMode(clip_, "mode_dialogue");
        SetMode(other_, "mode_dialogue");
        panel_ = NewPanel({clip_, other_});
        pan_ = SectionOf(panel_, "model_pan");
        ASSERT_TRUE(pan_);
    }
    // Releases in reverse order of creation, the section before its panel and both before the base
    // takes down the session they refer to.
    void TearDown() override
    {
        pan_.reset();
        panel_.reset();
        SoundPanelScripts::TearDown();
    }

    // A failed ASSERT leaves just this helper, not the test that called it, so the caller goes on
    // after the failure is recorded.
    static void SetMode(const sessiontest::ClipPtr& clip, const std::string& mode)
    {
        const boost::intrusive_ptr<app::Tonewise::MixTypeClipModel> model(new app::Tonewise::MixTypeClipModel(clip));
        // 0 is the code whose text is "No Error".
        ASSERT_EQ(model->SetAdjustmentsMode(mode), 0);
    }

    Panel panel_;
    Section pan_;
};

TEST(SectionModelErrorText, EveryCode)
{
    // Covers the codes 0 to 8 and then values on both sides of that range. Code 2 lies inside the
    // range but shares its text with the codes outside it, down to the smallest int.
    const struct {
        int code;
        const char* text;
    } rows[] = {
        {0, "No Error"},
        {1, "The supplied tonewise::ParamID was not recognized for this given action by the model"},
        {2, "Unused error code"},
        {3, "The correct value can not be retrieved from the model"},
        {4, "The value is retrieved but it's not consistent (e.g. a user changed the plugin settings manually)"},
        {5, "A MultiModel is used and the underlying single models have differing values"},
        {6, "A value is out of the expected range"},
        {7, "Tried to read the default or set the value of a read only parameter"},
        {8, "Unknown error"},
        {9, "Unused error code"},
        {-1, "Unused error code"},
        {std::numeric_limits<int>::min(), "Unused error code"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(hsc::dom::GetSectionModelErrorText(row.code), row.text) << row.code;
}

TEST_F(SectionObject, NamesUpToTheCount)
{
    // Valid IDs run from 0 to count - 1, so count itself is the first one refused.
    const uint32_t count = pan_->GetNumParams();
    ASSERT_EQ(count, Pan::sParamDefinitions.size());
    EXPECT_EQ(pan_->GetParamName(0), "pan_enabled");
    EXPECT_EQ(pan_->GetParamName(count - 1), Pan::sParamDefinitions.back().GetName());
    // 1u << 31 and 0xffffffff would turn negative in a conversion to a 32-bit int, where a check
    // against the upper bound alone would let them through.
    for (const uint32_t id : {count, 1u << 31, 0xffffffffu})
        EXPECT_EQ(ErrorType([&] { pan_->GetParamName(id); }), kUnusable) << id;
}

TEST_F(SectionObject, IdsTheModelRefuses)
{
    for (const uint32_t id : {pan_->GetNumParams(), 1u << 31, 0xffffffffu}) {
        // A refused ID shows in two ways: reads and conversions throw, while a write just returns
        // false. A caller that ignores the result of a write will not notice a bad ID.
        EXPECT_EQ(ErrorText([&] { pan_->GetParamNormalized(id); }), kNotRecognized) << id;
        EXPECT_EQ(ErrorType([&] { pan_->ToPhysical(id, 0.5f); }), kUnusable) << id;
        EXPECT_EQ(ErrorType([&] { pan_->ToNormalized(id, 0.5f); }), kUnusable) << id;
        EXPECT_FALSE(pan_->SetParamNormalized(id, 0.5f)) << id;
    }
}

TEST_F(SectionObject, ConversionsPassTheModelsValues)
{
    const Section duration = SectionOf(panel_, "model_duration");
    // The expected numbers come from the section's own model, so the test checks that the section
    // passes values through and does not fix the conversion formula.
    const app::dom::SectionModelObjectHV::ModelPtr model = duration->GetModel();
    ASSERT_TRUE(model);
    float physical = 0, normalized = 0;
    ASSERT_TRUE(model->ToPhysical(Duration::kTargetDuration, 1.0f / 3.0f, physical));
    ASSERT_TRUE(model->ToNormalized(Duration::kTargetDuration, 1234.567f, normalized));
    // Compared exactly, not within a tolerance: 1/3 has no exact float form, so an extra rounding
    // step on the way through the section could show up here.
    EXPECT_EQ(duration->ToPhysical(Duration::kTargetDuration, 1.0f / 3.0f), physical);
    EXPECT_EQ(duration->ToNormalized(Duration::kTargetDuration, 1234.567f), normalized);
}

TEST_F(SectionObject, AWriteRunsWithoutUndoAndMarksTheSession)
{
    // Taken before the write so that the level can be compared afterwards. The session also has to
    // start unchanged, or the later dirty check would prove nothing.
    const size_t levels = session_->GetUndoer()->GetLevel();
    ASSERT_FALSE(session_->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_TRUE(pan_->SetParamNormalized(Pan::kPan, 1.0f));
    EXPECT_FLOAT_EQ(pan_->GetParamNormalized(Pan::kPan), 1.0f);
    EXPECT_EQ(session_->GetUndoer()->GetLevel(), levels);
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));
    // Read-only parameters refuse the write.
    EXPECT_FALSE(pan_->SetParamNormalized(Pan::kLocked, 1.0f));
    const Section loudness = SectionOf(panel_, "model_loudness");
    EXPECT_FALSE(loudness->SetParamNormalized(Loudness::kMeasuredLoudness, 0.5f));
}

TEST_F(SectionObject, AWriteReachesOnlyItsOwnSession)
{
    const sessiontest::SessionPtr active = NewListedSession(u"T.hvsx");
    const sessiontest::ClipPtr clip = sessiontest::AddClip(active, sessiontest::AddTrack(active), 0, 500);
    // The other session is made the active one, so a write that went to the active document
    // instead of the section's own would land there and be seen.
    manager.SetActiveDocument(active);
    SetMode(clip, "mode_dialogue");
    const Panel elsewhere = NewPanel({clip}, active);
    const float before = SectionOf(elsewhere, "model_pan")->GetParamNormalized(Pan::kPan);
    ASSERT_FALSE(active->IsDirty(app::Document::kDirtyState_Any));
    // The value is picked to lie far from the one the other session holds: 0.2 there leads to a
    // write of 1, and 0.5 to a write of 0. A stray write therefore changes what is read back.
    EXPECT_TRUE(pan_->SetParamNormalized(Pan::kPan, before < 0.5f ? 1.0f : 0.0f));
    EXPECT_EQ(SectionOf(elsewhere, "model_pan")->GetParamNormalized(Pan::kPan), before);
    EXPECT_FALSE(active->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));
    // The other session must not gain an undo entry either.
    EXPECT_EQ(active->GetUndoer()->GetLevel(), 0u);
    // Ends with no active document, so the local session is not left active when the test returns.
    manager.SetActiveDocument(nullptr);
}

TEST_F(SectionObject, ASectionKeepsItsMixType)
{
    // The panel moves on to music while pan_, made earlier under dialogue, goes on building
    // dialogue models. A new section has to be fetched from the panel to get the new mix type.
    ASSERT_TRUE(panel_->SetMixType("mode_music"));
    ASSERT_TRUE(pan_->GetModel());
    EXPECT_EQ(pan_->GetModel()->GetAdjustmentsMode(), "mode_dialogue");
    // Restoration is a section of dialogue, not of music.
    EXPECT_EQ(ErrorType([&] { SectionOf(panel_, "model_restoration")->GetNumParams(); }), kNoModel);
}

TEST_F(SectionObject, WithEveryClipDeletedThereIsNoModel)
{
    // One remaining clip is enough for a model. The first removal leaves other_ and the parameter
    // count still reads in full; the second removal takes that away.
    ASSERT_TRUE(Sequence()->RemoveAudioClip(clip_, first_));
    EXPECT_EQ(pan_->GetNumParams(), Pan::sParamDefinitions.size());
    ASSERT_TRUE(Sequence()->RemoveAudioClip(other_, first_));
    // With no model each of the six members throws, the write included. That differs from a
    // refused ID or a read-only parameter, where the write returns false.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { pan_->GetNumParams(); }, [&] { pan_->GetParamName(0); }, [&] { pan_->GetParamNormalized(0); },
             [&] { pan_->SetParamNormalized(0, 1.0f); }, [&] { pan_->ToPhysical(0, 1.0f); },
             [&] { pan_->ToNormalized(0, 1.0f); }})
        EXPECT_EQ(ErrorType(call), kNoModel);
}

TEST_F(SectionObject, HostileValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float before = pan_->GetParamNormalized(Pan::kPan);
    // None of these values may reach the clips: the write answers false, and the value read
    // afterwards equals the one read before.
    for (const float value : {nan, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(pan_->SetParamNormalized(Pan::kPan, value)) << value;
    EXPECT_EQ(pan_->GetParamNormalized(Pan::kPan), before);
    // The conversions just have to return without throwing; what they return for such input is
    // left open.
    EXPECT_NO_THROW(pan_->ToPhysical(Pan::kPan, nan));
    EXPECT_NO_THROW(pan_->ToNormalized(Pan::kPan, std::numeric_limits<float>::infinity()));
}

TEST_F(SectionObject, SectionAndParameterConstants)
{
    const std::vector<std::pair<std::string, const std::vector<tonewise::ParamDefinition>*>> sections = {
        {"LOUDNESS", &tonewise::SectionModelLoudnessParams::sParamDefinitions},
        {"RESTORATION", &tonewise::SectionModelRestorationParams::sParamDefinitions},
        {"CLARITY", &tonewise::SectionModelClarityParams::sParamDefinitions},
        {"DURATION", &tonewise::SectionModelDurationParams::sParamDefinitions},
        {"VOLUME", &tonewise::SectionModelVolumeParams::sParamDefinitions},
        {"SOUND_EFFECTS", &tonewise::SectionModelSoundEffectsParams::sParamDefinitions},
        {"STEREO_WIDTH", &tonewise::SectionModelStereoWidthParams::sParamDefinitions},
        {"PAN", &tonewise::SectionModelPanParams::sParamDefinitions},
    };
    // The whole list is compared in order: the six methods, then for each section its own constant
    // followed by its parameters in table order. A new parameter follows by itself from its table,
    // but a new section or method has to be added here too.
    std::vector<std::string> expected = {"getParamNormalized", "setParamNormalized", "getNumParams",
                                         "getParamName",       "toPhysical",         "toNormalized"};
    for (const auto& section : sections) {
        expected.push_back(section.first);
        for (const tonewise::ParamDefinition& parameter : *section.second)
            expected.push_back(parameter.GetConstantName());
    }
    std::vector<std::string> names;
    for (const auto& item : pan_->GetDefinition()->GetItems())
        names.push_back(item->GetName());
    EXPECT_EQ(names, expected);

    // A section constant holds the name by which the panel hands out the section, while a
    // parameter constant holds a numeric ID.
    EXPECT_EQ(zvcore::UTF16to8(Call(pan_, "LOUDNESS").GetString()), "model_loudness");
    // IDs count from 0 within each section, so this 0 and the 0 of "pan_enabled" are different
    // parameters. An ID has meaning only together with the section it is passed to.
    EXPECT_EQ(Call(pan_, "LOUDNESS_ENABLED").GetNumber(), 0.0);
    EXPECT_EQ(Call(pan_, "LOUDNESS_AUTO_MATCH").GetNumber(), 1.0);
    EXPECT_EQ(Call(pan_, "PAN_POSITION").GetNumber(), double(Pan::kPan));
    EXPECT_EQ(ItemOf(*pan_, "PAN_POSITION").GetHelp(), "Pan");
    // The main-thread flag is masked out here and the other bits must match exactly. The two
    // checks below compare the entire flag word.
    EXPECT_EQ(ItemOf(*pan_, "setParamNormalized").GetFlags().Get() & ~zvscripting::kItemFlag_MainThread, 0x104004u);
    EXPECT_EQ(ItemOf(*pan_, "getParamName").GetFlags().Get(), 0x24004u);
    EXPECT_EQ(ItemOf(*pan_, "PAN").GetFlags().Get(), 0x4141u);
}

} // namespace

namespace {

TEST_F(SectionObject, AClosedSessionIsAnErrorInEveryMember)
{
    // The expected text is fetched from the same table of exceptions as the error itself, so
    // rewording the message does not break the test.
    const std::string text =
        hsc::dom::HvScriptObject::GetExceptionText(hsc::dom::HvScriptObject::kException_NoDocument);
    manager.SetActiveDocument(nullptr);
    // The fixture still holds the session and the section, so both objects exist during the calls;
    // it is the closing that makes them fail. The text is the one for a missing document, so a
    // closed session is told apart from one without clips.
    manager.RemoveDocuments({session_});
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { pan_->GetNumParams(); }, [&] { pan_->GetParamName(0); }, [&] { pan_->GetParamNormalized(0); },
             [&] { pan_->SetParamNormalized(0, 1.0f); }, [&] { pan_->ToPhysical(0, 1.0f); },
             [&] { pan_->ToNormalized(0, 1.0f); }})
        EXPECT_EQ(ErrorText(call), text);
}

} // namespace
