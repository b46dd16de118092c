#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/MixTypeUtils.h"
#include "hbe/PropertyList.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/TonewiseConstants.h"

namespace tw = app::Tonewise;

namespace {

class MixType : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(48000 * 20);
        track = sessiontest::AddTrack(session);
        clip = sessiontest::AddClip(session, track, 0, 48000);
        model = new tw::MixTypeClipModel(clip);
        written = clip->GetPropertyList()->GetPropertyChangedSignal().connect(
            [this](hbe::PropertyList&, bool, const hbe::PropertyList::Key&, const hbe::PropertyList::PathSet& paths) {
                for (const std::string& path : paths)
                    writes.push_back(path);
            });
    }

    sessiontest::SessionPtr session;
    sessiontest::TrackPtr track;
    sessiontest::ClipPtr clip;
    boost::intrusive_ptr<tw::MixTypeClipModel> model;
    std::vector<std::string> writes;
    boost::signals2::scoped_connection written;
};

TEST_F(MixType, StorageOfModeTypeAndPreset)
{
    tonewise::ClipType type = tonewise::kClipType_Other;
    std::string mode;
    zvcore::utility::Guid guid = zvcore::utility::Guid::Create();
    EXPECT_EQ(model->GetClipType(type), 0);
    EXPECT_EQ(type, tonewise::kClipType_NotSet);
    EXPECT_EQ(model->GetAdjustmentsMode(mode), 0);
    EXPECT_EQ(mode, tonewise::kAdjustmentsModeUnknown);
    EXPECT_EQ(model->GetUserPresetGuid(guid), 0);
    EXPECT_TRUE(guid.IsNil());
    EXPECT_TRUE(model->IsValid());

    struct Step {
        const char* what;
        std::string mode;
        int result;
        std::vector<std::string> writes; ///< in order
        tonewise::ClipType type;
    };
    const Step steps[] = {
        {"the stored mode writes nothing", tonewise::kAdjustmentsModeUnknown, 0, {}, tonewise::kClipType_NotSet},
        {"a mode of another type: mode, then type", "mode_music", 0,
         {tonewise::kAdjustmentsModeKey, tonewise::kClipTypeKey}, tonewise::kClipType_Music},
        {"an unknown mode is stored, the type stays", "nope", tonewise::kResult_ValueNotRetrievable,
         {tonewise::kAdjustmentsModeKey}, tonewise::kClipType_Music},
        {"back to a mode of that type: the mode only", "mode_music", 0, {tonewise::kAdjustmentsModeKey},
         tonewise::kClipType_Music},
    };
    for (const Step& step : steps) {
        writes.clear();
        EXPECT_EQ(model->SetAdjustmentsMode(step.mode), step.result) << step.what;
        EXPECT_EQ(writes, step.writes) << step.what;
        EXPECT_EQ(tw::MixTypeUtils::GetAdjustmentsMode(clip), step.mode) << step.what;
        EXPECT_EQ(tw::MixTypeUtils::GetClipType(clip), step.type) << step.what;
    }

    const zvcore::utility::Guid preset = zvcore::utility::Guid::Create();
    writes.clear();
    EXPECT_EQ(model->SetUserPresetGuid(preset), 0);
    EXPECT_EQ(model->SetUserPresetGuid(preset), 0);
    EXPECT_EQ(writes.size(), 1u) << "setting the stored preset again writes nothing";
    EXPECT_EQ(tw::MixTypeUtils::GetUserPresetGuid(clip), preset);

    boost::intrusive_ptr<tw::MixTypeClipModel> empty = new tw::MixTypeClipModel(nullptr);
    EXPECT_FALSE(empty->IsValid());
    EXPECT_EQ(empty->GetClipType(type), tonewise::kResult_ValueNotRetrievable);
    EXPECT_EQ(empty->SetAdjustmentsMode("mode_music"), tonewise::kResult_ValueNotRetrievable);
    EXPECT_EQ(empty->GetUserPresetGuid(guid), tonewise::kResult_ValueNotRetrievable);
}

TEST_F(MixType, AnActiveModelTellsOfTypePresetAndBusyChanges)
{
    int notices = 0;
    boost::signals2::scoped_connection c =
        model->RegisterForModelChanges([&](const tonewise::MixTypeClipModelInterface* m) {
            EXPECT_EQ(m, model.get());
            ++notices;
        });
    tw::SetClipProperty(clip, tonewise::kClipTypeKey, 2);
    EXPECT_EQ(notices, 0) << "inactive";
    model->SetActive(true);
    EXPECT_TRUE(model->IsActive());
    struct Notice {
        const char* what;
        std::function<void()> change;
        int notices;
    };
    const Notice table[] = {
        {"type key", [&] { tw::SetClipProperty(clip, tonewise::kClipTypeKey, 4); }, 1},
        {"mode key alone", [&] { tw::SetClipProperty(clip, tonewise::kAdjustmentsModeKey, std::string("mode_sfx")); }, 0},
        {"preset key", [&] { tw::MixTypeUtils::SetUserPresetGuid(clip, zvcore::utility::Guid::Create()); }, 1},
        {"another root key",
         [&] {
             clip->GetPropertyList()->NotifyPropertyChanged(false, zvcore::utility::ImmutableString("Other"),
                                                            {tonewise::kClipTypeKey});
         },
         0},
        {"busy", [&] { clip->SetBusy(true), clip->Refresh(); }, 1},
        {"busy unchanged", [&] { clip->Refresh(); }, 0},
    };
    for (const Notice& n : table) {
        notices = 0;
        n.change();
        EXPECT_EQ(notices, n.notices) << n.what;
    }
    EXPECT_FALSE(model->IsEditable());
    clip->SetBusy(false);
    EXPECT_TRUE(model->IsEditable());
    clip->ArmForRecord(true);
    EXPECT_FALSE(model->IsEditable());
    model->SetActive(false);
    notices = 0;
    tw::SetClipProperty(clip, tonewise::kClipTypeKey, 5);
    EXPECT_EQ(notices, 0);
}

TEST_F(MixType, ClipsOfATypeInASession)
{
    const sessiontest::ClipPtr dialogue = sessiontest::AddClip(session, track, 96000, 144000);
    const sessiontest::ClipPtr offline = sessiontest::AddClip(session, track, 200000, 240000); // no source: offline
    boost::intrusive_ptr<tw::MixTypeClipModel>(new tw::MixTypeClipModel(dialogue))->SetAdjustmentsMode("mode_dialogue");
    EXPECT_TRUE(tw::MixTypeUtils::HasClipsOfType(tonewise::kClipType_Dialog, session));
    EXPECT_TRUE(tw::MixTypeUtils::HasClipsWithAdjustmentMode("mode_dialogue", session));
    EXPECT_FALSE(tw::MixTypeUtils::HasClipsOfType(tonewise::kClipType_SFX, session));
    EXPECT_FALSE(tw::MixTypeUtils::HasClipsOfType(tonewise::kClipType_Dialog, nullptr));

    const auto selection = session->GetClipSelectionManager();
    tw::MixTypeUtils::SelectAllClipsOfType(tonewise::kClipType_NotSet, session);
    EXPECT_EQ(selection->GetSelection().size(), 2u); // the first clip and the offline one
    EXPECT_FALSE(selection->IsSelected(dialogue));
    tw::MixTypeUtils::SelectAllClipsOfType(tonewise::kClipType_Ambience, session);
    EXPECT_TRUE(selection->GetSelection().empty());
    tw::MixTypeUtils::SelectAllClipsOfType(tonewise::kClipType_Dialog, nullptr); // nothing happens

    EXPECT_TRUE(tw::MixTypeUtils::GetClipTypeDisplayName(tonewise::ClipType(7)).empty());
    EXPECT_TRUE(tw::MixTypeUtils::GetClipTypeDisplayName(tonewise::ClipType(-1)).empty());
    EXPECT_EQ(tw::MixTypeUtils::GetClipTypeDisplayName(tonewise::kClipType_Dialog), u"Dialogue");
}

} // namespace
