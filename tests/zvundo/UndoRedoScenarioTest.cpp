// The end-to-end scenario of the built-in undo self-test: a thing with a name and a number, two
// actions that change one each, a compound of both and a clear-stack action, on one history.

#include <gtest/gtest.h>

#include <string>

#include "zvundo/ClearUndoStackAction.h"
#include "zvundo/MultiAction.h"
#include "zvundo/MultiUndoer.h"

namespace {

class EditableThing : public zvcore::utility::RefCountedObject {
public:
    std::string GetName() const { return name; }
    int32_t GetNumber() const { return number; }
    std::string name;
    int32_t number = 0;
};
using ThingPtr = boost::intrusive_ptr<EditableThing>;

// Holds a counted reference, so the thing stays alive as long as an action on it does.
class EditableThingAction : public zvundo::Action {
public:
    EditableThingAction(ThingPtr thing, const zvcore::UTF16String& name)
        : Action(true, false, name), thing_(std::move(thing))
    {
    }

protected:
    // Protected because RedoSelf and UndoSelf in the derived actions change the thing through it.
    ThingPtr thing_;
};

// Undo works only after a redo, because the old name is captured when the action is performed and
// not when it is built.
class SetNameAction : public EditableThingAction {
public:
    SetNameAction(ThingPtr thing, std::string name) : EditableThingAction(std::move(thing), u"Set Name"), new_(std::move(name)) {}

protected:
    void RedoSelf() override
    {
        // Read the old name before overwriting it. Each redo captures it anew, so the undo that
        // follows returns to the state just before that redo.
        old_ = thing_->name;
        thing_->name = new_;
    }
    void UndoSelf() override { thing_->name = old_; }

private:
    std::string new_, old_;
};

class SetNumberAction : public EditableThingAction {
public:
    SetNumberAction(ThingPtr thing, int32_t number) : EditableThingAction(std::move(thing), u"Set Number"), new_(number) {}

protected:
    void RedoSelf() override
    {
        // Same order as for the name: posting 12 on a fresh thing stores 0 here, which the undo
        // writes back.
        old_ = thing_->number;
        thing_->number = new_;
    }
    void UndoSelf() override { thing_->number = old_; }

private:
    int32_t new_, old_ = 0;
};

} // namespace

// Walks one history through post, undo, redo, a compound and a clear. The checks build on the
// state left by the steps before, so their order matters.
TEST(UndoScenario, UndoRedoTest)
{
    // The limit of 10 is not reached: the history holds three entries at most, so no undo step is
    // lost to trimming.
    boost::intrusive_ptr<zvundo::MultiUndoer> undoManager(new zvundo::MultiUndoer(10));
    EXPECT_TRUE(undoManager->CouldRedoAction() == 0 && undoManager->CouldUndoAction() == 0);

    ThingPtr thing(new EditableThing);
    EXPECT_TRUE(thing->GetName().empty());
    EXPECT_EQ(thing->GetNumber(), 0);

    // Building an action must not touch the thing; PostAction is what performs it.
    zvundo::ActionPtr setName(new SetNameAction(thing, "hello"));
    EXPECT_TRUE(thing->GetName().empty());
    EXPECT_EQ(thing->GetNumber(), 0);

    undoManager->PostAction(setName);
    EXPECT_TRUE(undoManager->CouldRedoAction() == 0);
    EXPECT_TRUE(undoManager->CouldUndoAction() != 0);
    EXPECT_EQ(thing->GetName(), "hello");
    EXPECT_EQ(thing->GetNumber(), 0);

    zvundo::ActionPtr setNumber(new SetNumberAction(thing, 12));
    EXPECT_EQ(thing->GetName(), "hello");
    EXPECT_EQ(thing->GetNumber(), 0);

    undoManager->PostAction(setNumber);
    EXPECT_EQ(thing->GetName(), "hello");
    EXPECT_EQ(thing->GetNumber(), 12);

    undoManager->Undo();
    EXPECT_TRUE(undoManager->CouldRedoAction() != 0);
    EXPECT_EQ(thing->GetName(), "hello");
    EXPECT_EQ(thing->GetNumber(), 0);

    // The second undo takes back the name. Both actions are now on the redo side.
    undoManager->Undo();
    EXPECT_TRUE(thing->GetName().empty());
    EXPECT_EQ(thing->GetNumber(), 0);

    // Redo, undo, redo ends with just the name action done, so the number stays 0 until the next
    // redo.
    undoManager->Redo();
    undoManager->Undo();
    undoManager->Redo();
    EXPECT_EQ(thing->GetName(), "hello");
    EXPECT_EQ(thing->GetNumber(), 0);

    undoManager->Redo();
    EXPECT_EQ(thing->GetName(), "hello");
    EXPECT_EQ(thing->GetNumber(), 12);

    boost::intrusive_ptr<zvundo::MultiAction> both(new zvundo::MultiAction(u"Set Name and Number"));
    // Adding a step does not perform it. Both steps run when the compound is posted, and capture
    // "hello" and 12 then.
    both->AddAction(new SetNameAction(thing, "world"));
    both->AddAction(new SetNumberAction(thing, 42));
    EXPECT_EQ(thing->GetName(), "hello");
    EXPECT_EQ(thing->GetNumber(), 12);

    undoManager->PostAction(both);
    EXPECT_EQ(thing->GetName(), "world");
    EXPECT_EQ(thing->GetNumber(), 42);

    // A single undo must reverse both steps, as the compound is one entry.
    undoManager->Undo();
    EXPECT_EQ(thing->GetName(), "hello");
    EXPECT_EQ(thing->GetNumber(), 12);

    // At this point two actions can be undone and the compound can be redone, so the clear has
    // something to remove on both sides.
    undoManager->PostAction(new zvundo::ClearUndoStackAction);
    EXPECT_TRUE(undoManager->CouldRedoAction() == 0);
    EXPECT_TRUE(undoManager->CouldUndoAction() == 0);
}
