#include <gtest/gtest.h>

#include "TestModels.h"
#include "tonewise/Actions.h"
#include "tonewise/TonewiseConstants.h"

namespace {

TEST(TonewiseActions, SetModelParamUndoesToTheValueItReplaced)
{
    boost::intrusive_ptr<tonewisetest::MemorySectionModel> model = new tonewisetest::MemorySectionModel(3, 0.3f);
    boost::intrusive_ptr<zvundo::Action> action = tonewise::CreateSetModelParamAction(model, 1, 0.8f, u"Amount");
    EXPECT_EQ(action->GetActionType(), tonewise::kActionType_SetSectionModelParam);
    EXPECT_EQ(action->GetActionString(), u"Amount");
    action->Redo();
    EXPECT_FLOAT_EQ(model->values[1], 0.8f);
    action->Undo();
    EXPECT_FLOAT_EQ(model->values[1], 0.3f);
    model->values[1] = 0.5f; // the old value was read once, at the first redo
    action->Redo();
    EXPECT_FLOAT_EQ(model->values[1], 0.8f);
    action->Undo();
    EXPECT_FLOAT_EQ(model->values[1], 0.3f);
}

TEST(TonewiseActions, SetAdjustmentsModeUndoesEveryClip)
{
    boost::intrusive_ptr<tonewisetest::MemoryClipModel> fresh = new tonewisetest::MemoryClipModel();
    boost::intrusive_ptr<tonewisetest::MemoryClipModel> music = new tonewisetest::MemoryClipModel();
    music->SetAdjustmentsMode("mode_music");
    tonewise::ClipModelList clips{fresh, music};
    boost::intrusive_ptr<zvundo::Action> action =
        tonewise::CreateSetAdjustmentsModeAction(clips, "mode_dialogue", u"Dialogue");
    EXPECT_EQ(action->GetActionType(), tonewise::kActionType_SetMixTypeModelParam);
    action->Redo();
    EXPECT_EQ(fresh->mode, "mode_dialogue");
    EXPECT_EQ(fresh->type, tonewise::kClipType_Dialog);
    EXPECT_EQ(music->type, tonewise::kClipType_Dialog);
    action->Undo();
    // The clip that had no mode gets the unknown mode back, and with it type 0.
    EXPECT_EQ(fresh->mode, tonewise::kAdjustmentsModeUnknown);
    EXPECT_EQ(fresh->type, tonewise::kClipType_NotSet);
    EXPECT_EQ(music->mode, "mode_music");
    EXPECT_EQ(music->type, tonewise::kClipType_Music);
}

} // namespace
