/*
 * Checks that undoable actions put back what they replaced, on in-memory models whose values the
 * tests read directly. One kind of action writes a parameter to a single model or to a multi-model
 * that passes it on to its members; the other sets the mode of a list of clips. The tests run
 * Redo() first, then Undo(), and look at each member on its own, since members may start from
 * different values.
 */
#include <gtest/gtest.h>

#include "TestModels.h"
#include "tonewise/Actions.h"
#include "tonewise/SectionMultiModel.h"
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
    // A change made behind the action's back while it is undone: the last undo must still give
    // 0.3, not this 0.5.
    model->values[1] = 0.5f; // the old value was read once, at the first redo
    action->Redo();
    EXPECT_FLOAT_EQ(model->values[1], 0.8f);
    action->Undo();
    EXPECT_FLOAT_EQ(model->values[1], 0.3f);
}

TEST(TonewiseActions, SetModelParamUndoesEachMemberToItsOwnValue)
{
    using tonewisetest::MemorySectionModel;
    boost::intrusive_ptr<MemorySectionModel> a = new MemorySectionModel(3, 0.2f);
    boost::intrusive_ptr<MemorySectionModel> b = new MemorySectionModel(3, 0.5f);
    boost::intrusive_ptr<tonewise::SectionMultiModel> multi = new tonewise::SectionMultiModel("mode_music");
    multi->AddModel(a);
    multi->AddModel(nullptr); // a clip the section does not apply to
    multi->AddModel(b);
    float read = 0.0f;
    // With 0.2 and 0.5 in the members there is no common value to read, so an undo built on one
    // value for the whole multi-model could not restore both.
    ASSERT_EQ(multi->GetParamNormalized(1, read), tonewise::kResult_ModelsDiffer);

    boost::intrusive_ptr<zvundo::Action> action = tonewise::CreateSetModelParamAction(multi, 1, 0.9f, u"Pan");
    action->Redo();
    EXPECT_FLOAT_EQ(a->values[1], 0.9f);
    EXPECT_FLOAT_EQ(b->values[1], 0.9f);
    action->Undo();
    EXPECT_FLOAT_EQ(a->values[1], 0.2f);
    EXPECT_FLOAT_EQ(b->values[1], 0.5f);
    action->Redo();
    EXPECT_FLOAT_EQ(b->values[1], 0.9f);

    // Members of a multi-model inside another are each restored too.
    boost::intrusive_ptr<MemorySectionModel> c = new MemorySectionModel(3, 0.7f);
    boost::intrusive_ptr<tonewise::SectionMultiModel> outer = new tonewise::SectionMultiModel("mode_music");
    outer->AddModel(multi);
    outer->AddModel(c);
    // The inner members stand at 0.9 after the redo above, so that is what this action must bring
    // back, not their first values 0.2 and 0.5; the outer member returns to 0.7.
    boost::intrusive_ptr<zvundo::Action> nested = tonewise::CreateSetModelParamAction(outer, 1, 0.1f, u"Pan");
    nested->Redo();
    nested->Undo();
    EXPECT_FLOAT_EQ(a->values[1], 0.9f);
    EXPECT_FLOAT_EQ(b->values[1], 0.9f);
    EXPECT_FLOAT_EQ(c->values[1], 0.7f);
}

TEST(TonewiseActions, ARefusedWriteLeavesEveryMemberAsItWasAndThrows)
{
    using tonewisetest::MemorySectionModel;
    boost::intrusive_ptr<MemorySectionModel> a = new MemorySectionModel(3, 0.2f);
    boost::intrusive_ptr<MemorySectionModel> b = new MemorySectionModel(3, 0.5f);
    boost::intrusive_ptr<tonewise::SectionMultiModel> multi = new tonewise::SectionMultiModel("mode_music");
    multi->AddModel(a);
    multi->AddModel(b);
    // The refusing member comes second, so the first one has already taken 0.9 when the write
    // fails.
    b->writeResult = tonewise::kResult_ReadOnly;
    boost::intrusive_ptr<zvundo::Action> action = tonewise::CreateSetModelParamAction(multi, 1, 0.9f, u"Pan");
    try {
        action->Redo();
        // Without this line the test would pass when Redo() throws nothing, because the checks on
        // the error stand in the catch block.
        ADD_FAILURE() << "no exception";
    } catch (const tonewise::ParamWriteRefused& refused) {
        EXPECT_EQ(refused.GetParamID(), 1);
        EXPECT_EQ(refused.GetCode(), tonewise::kResult_ReadOnly);
        EXPECT_STREQ(refused.what(), "parameter 1: the parameter is read-only (code 7)");
    }
    EXPECT_FALSE(action->IsDone());
    EXPECT_FLOAT_EQ(a->values[1], 0.2f) << "the first member's write is put back";
    // Two writes: 0.9 going in and 0.2 coming back. The value alone would not show that the first
    // member had been written at all.
    EXPECT_EQ(a->writes, 2);
    EXPECT_FLOAT_EQ(b->values[1], 0.5f);
}

TEST(TonewiseActions, SetAdjustmentsModeUndoesEveryClip)
{
    // One clip has never had a mode and the other has one, so the undo is checked for both
    // starting states.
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
    // The type is checked next to the mode because it has to follow the mode, both on redo and on
    // undo.
    EXPECT_EQ(music->type, tonewise::kClipType_Dialog);
    action->Undo();
    // The clip that had no mode gets the unknown mode back, and with it type 0.
    EXPECT_EQ(fresh->mode, tonewise::kAdjustmentsModeUnknown);
    EXPECT_EQ(fresh->type, tonewise::kClipType_NotSet);
    EXPECT_EQ(music->mode, "mode_music");
    EXPECT_EQ(music->type, tonewise::kClipType_Music);
}

} // namespace
