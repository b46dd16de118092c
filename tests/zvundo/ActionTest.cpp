/*
 * Exercises single actions, state restorers and compound actions directly, with no history object
 * in between. The action tests wrap changes to a Thing's value in SetValueAction objects and call
 * Redo and Undo by hand. They then compare the value, the done flag and the journal kept in the
 * thing, which shows order and repetition that the final value would hide. Failures are provoked
 * through the failRedo and failUndo switches of the fixture action.
 */
#include <gtest/gtest.h>

#include "UndoFixtures.h"
#include "zvundo/MultiAction.h"

using namespace undotest;
using zvundo::ActionPtr;
using zvundo::MultiAction;

namespace {

ThingPtr MakeThing() { return ThingPtr(new Thing); }

} // namespace

TEST(Action, BuildingChangesNothingAndRedoPerformsOnce)
{
    ThingPtr thing = MakeThing();
    ActionPtr action(new SetValueAction(thing, 5));
    EXPECT_EQ(thing->value, 0);
    EXPECT_FALSE(action->IsDone());

    action->Redo();
    action->Redo(); // already done: nothing more happens
    EXPECT_EQ(thing->value, 5);
    EXPECT_TRUE(action->IsDone());
    // The value would be 5 after one or two performings, so only the single journal line proves
    // that the second Redo did nothing.
    EXPECT_EQ(thing->journal, (std::vector<std::string>{"redo 5"}));

    action->Undo();
    action->Undo();
    EXPECT_EQ(thing->value, 0);
    EXPECT_FALSE(action->IsDone());
    // One redo and one undo make two lines; a repeated Undo that ran would have added a third.
    EXPECT_EQ(thing->journal.size(), 2u);
}

TEST(Action, TextsAndTypes)
{
    ActionPtr action(new SetValueAction(MakeThing(), 1));
    EXPECT_EQ(action->GetActionString(), u"Set Value");
    action->SetActionString(u"Nudge");
    EXPECT_EQ(action->GetActionString(), u"Nudge");
    // Both descriptions are built from the current action string, so renaming the action changes
    // them too.
    EXPECT_EQ(action->GetUndoDescription(), u"Undo Nudge");
    EXPECT_EQ(action->GetRedoDescription(), u"Redo Nudge");

    EXPECT_TRUE(action->GetActionType().empty());
    action->SetActionType(u"A;Paste");
    action->SetActionType(u"A;Delete");
    // A second SetActionType replaces the first type instead of adding to it.
    EXPECT_EQ(action->GetActionType(), u"A;Delete");

    EXPECT_TRUE(action->IsUndoable());
    EXPECT_FALSE(action->IsMergeable());
    EXPECT_TRUE(action->DoStillViable());
}

TEST(Action, FailedRedoLeavesItUndone)
{
    ThingPtr thing = MakeThing();
    // The concrete pointer type is kept so that the test can reach the fixture's failRedo switch.
    boost::intrusive_ptr<SetValueAction> action(new SetValueAction(thing, 3));
    action->failRedo = true;
    EXPECT_THROW(action->Redo(), std::runtime_error);
    EXPECT_FALSE(action->IsDone());
    EXPECT_EQ(thing->value, 0);
}

TEST(StateRestorer, BaseMergesOnlyTheSameClass)
{
    std::vector<std::string> journal;
    boost::intrusive_ptr<zvundo::StateRestorer> plain(new zvundo::StateRestorer);
    boost::intrusive_ptr<zvundo::StateRestorer> number(new NumberRestorer(journal, 1));
    EXPECT_TRUE(plain->MergeIn(new zvundo::StateRestorer));
    EXPECT_FALSE(plain->MergeIn(number));
    EXPECT_FALSE(plain->MergeIn(nullptr));
    EXPECT_TRUE(number->MergeIn(new NumberRestorer(journal, 1)));
    // Restorers of one class still compare their numbers: 1 accepts 1 but refuses 2.
    EXPECT_FALSE(number->MergeIn(new NumberRestorer(journal, 2)));
    EXPECT_FALSE(number->MergeIn(plain));
}

TEST(MultiAction, RedoesInOrderAndUndoesInReverse)
{
    ThingPtr thing = MakeThing();
    boost::intrusive_ptr<MultiAction> multi(new MultiAction(u"Both"));
    EXPECT_TRUE(multi->empty());
    multi->AddAction(new SetValueAction(thing, 1));
    multi->AddAction(nullptr); // ignored
    multi->AddAction(multi);   // a compound cannot hold itself
    multi->AddAction(new SetValueAction(thing, 2));
    EXPECT_EQ(multi->size(), 2u);
    EXPECT_FALSE(multi->empty());
    EXPECT_EQ(thing->value, 0) << "adding performs nothing";
    ASSERT_TRUE(multi->GetAction(1));
    EXPECT_NE(multi->GetAction(0), multi->GetAction(1)) << "the children in the order added";
    // Valid indexes here are 0 and 1; one past the end gives a null pointer, not a failure.
    EXPECT_FALSE(multi->GetAction(2));

    multi->Redo();
    EXPECT_EQ(thing->value, 2);
    multi->Undo();
    EXPECT_EQ(thing->value, 0) << "the state before the compound comes back";
    // The reverse order matters: undoing 2 brings back 1, and undoing 1 then brings back 0. The
    // other way round the value would end at 1.
    EXPECT_EQ(thing->journal, (std::vector<std::string>{"redo 1", "redo 2", "undo 2", "undo 1"}));
}

TEST(MultiAction, NestedCompounds)
{
    ThingPtr thing = MakeThing();
    boost::intrusive_ptr<MultiAction> inner(new MultiAction(u"Inner"));
    inner->AddAction(new SetValueAction(thing, 2, "b"));
    inner->AddAction(new SetValueAction(thing, 3, "c"));
    boost::intrusive_ptr<MultiAction> outer(new MultiAction(u""));
    outer->AddAction(new SetValueAction(thing, 1, "a"));
    outer->AddAction(inner);
    outer->AddAction(new SetValueAction(thing, 4, "d"));

    EXPECT_EQ(outer->GetActionString(), u"Set Value") << "an unnamed compound shows its first child";
    outer->Redo();
    EXPECT_EQ(thing->value, 4);
    outer->Undo();
    EXPECT_EQ(thing->value, 0);
    // The inner compound takes one place between a and d, and its own children are reversed within
    // it on the way back.
    EXPECT_EQ(thing->journal, (std::vector<std::string>{"redo a", "redo b", "redo c", "redo d", "undo d",
                                                        "undo c", "undo b", "undo a"}));
}

TEST(MultiAction, IsAllOrNothingWhenAChildFails)
{
    ThingPtr thing = MakeThing();
    boost::intrusive_ptr<SetValueAction> failing(new SetValueAction(thing, 3, "c"));
    boost::intrusive_ptr<MultiAction> multi(new MultiAction(u"Three"));
    multi->AddAction(new SetValueAction(thing, 1, "a"));
    multi->AddAction(new SetValueAction(thing, 2, "b"));
    multi->AddAction(failing);

    failing->failRedo = true;
    EXPECT_THROW(multi->Redo(), std::runtime_error);
    EXPECT_FALSE(multi->IsDone());
    // The failing child is last, so a and b had already set the value to 2; reading 0 shows that
    // they were taken back.
    EXPECT_EQ(thing->value, 0);

    failing->failRedo = false;
    multi->Redo();
    EXPECT_EQ(thing->value, 3);
    failing->failUndo = true;
    EXPECT_THROW(multi->Undo(), std::runtime_error);
    // Undo starts with the last child, which is the one that fails, so the compound still counts
    // as done and can be undone later.
    EXPECT_TRUE(multi->IsDone());
    EXPECT_EQ(thing->value, 3);
}

TEST(MultiAction, ViableOnlyWhenEveryChildIs)
{
    ThingPtr thing = MakeThing();
    boost::intrusive_ptr<SetValueAction> child(new SetValueAction(thing, 1));
    boost::intrusive_ptr<MultiAction> multi(new MultiAction(u"M"));
    multi->AddAction(new SetValueAction(thing, 2));
    multi->AddAction(child);
    EXPECT_TRUE(multi->DoStillViable());
    child->viable = false;
    EXPECT_FALSE(multi->DoStillViable());
}
