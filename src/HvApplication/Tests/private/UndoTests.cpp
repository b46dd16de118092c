/*
 * Drives an undo history with two small actions on a reference-counted object and checks the
 * object's name and number after each step. An action stores its new value when made, saves the
 * old one when it is performed and puts that back when undone. The single case posts two actions,
 * walks back and forth over them, does the same with a compound of both and finally clears the
 * history. Its steps build on each other, so each expected value depends on the calls before it.
 */
#include "Tests/UndoTests.h"

#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvundo/Action.h"
#include "zvundo/ClearUndoStackAction.h"
#include "zvundo/MultiAction.h"
#include "zvundo/MultiUndoer.h"
#include "zvunittesting/UnitTesting.h"

namespace app {

namespace {

class EditableThing : public zvcore::utility::RefCountedObject {
public:
    EditableThing() = default;
    EditableThing(const EditableThing&) = delete;
    EditableThing& operator=(const EditableThing&) = delete;

    std::string GetName() const { return mName; }
    int32_t GetNumber() const { return mNumber; }

    // Written by the actions directly.
    std::string mName;
    int32_t mNumber = 0;
};

// Shares ownership of the edited object, so the object stays alive as long as any action still
// refers to it, even after the test drops its own pointer.
class EditableThingAction : public zvundo::Action {
public:
    EditableThingAction(boost::intrusive_ptr<EditableThing> thing, const zvcore::UTF16String& name)
        : zvundo::Action(true, false, name), mThing(std::move(thing))
    {
    }
    ~EditableThingAction() override = default;

protected:
    boost::intrusive_ptr<EditableThing> mThing;
};

class SetNameAction : public EditableThingAction {
public:
    SetNameAction(boost::intrusive_ptr<EditableThing> thing, std::string name)
        : EditableThingAction(std::move(thing), u"Set Name"), mNewName(std::move(name))
    {
    }
    ~SetNameAction() override = default;

protected:
    void RedoSelf() override
    {
        // The old name is read each time the action is performed, not when it is made, so undo
        // returns to the state just before the latest redo. It must be read before the assignment
        // below overwrites it.
        mOldName = mThing->mName;
        mThing->mName = mNewName;
    }
    void UndoSelf() override { mThing->mName = mOldName; }

private:
    std::string mNewName;
    std::string mOldName;
};

class SetNumberAction : public EditableThingAction {
public:
    SetNumberAction(boost::intrusive_ptr<EditableThing> thing, int32_t number)
        : EditableThingAction(std::move(thing), u"Set Number"), mNewNumber(number)
    {
    }
    ~SetNumberAction() override = default;

protected:
    void RedoSelf() override
    {
        // For the compound further down this saves 12 before 42 goes in, and undo then puts 12
        // back.
        mOldNumber = mThing->mNumber;
        mThing->mNumber = mNewNumber;
    }
    void UndoSelf() override { mThing->mNumber = mOldNumber; }

private:
    int32_t mNewNumber;
    int32_t mOldNumber = 0;
};

} // namespace

zvunittesting::Test* UndoTests::CreateSuite()
{
    auto* suite = new zvunittesting::TestSuite("UndoTests");
    suite->AddTest(new zvunittesting::TestCase<UndoTests>("UndoRedoTest", &UndoTests::UndoRedoTest));
    return suite;
}

void UndoTests::UndoRedoTest(zvunittesting::TestContext&)
{
    boost::intrusive_ptr<zvundo::MultiUndoer> undoManager(new zvundo::MultiUndoer(10));
    ZVUT_CHECK(undoManager->CouldRedoAction() == 0 && undoManager->CouldUndoAction() == 0);

    boost::intrusive_ptr<EditableThing> thing(new EditableThing);
    ZVUT_CHECK(thing->GetName().empty());
    ZVUT_CHECK(thing->GetNumber() == 0);

    // Making an action changes nothing; posting it performs it.
    boost::intrusive_ptr<zvundo::Action> setName(new SetNameAction(thing, "hello"));
    ZVUT_CHECK(thing->GetName().empty());
    ZVUT_CHECK(thing->GetNumber() == 0);
    undoManager->PostAction(setName);
    ZVUT_CHECK(undoManager->CouldRedoAction() == 0);
    ZVUT_CHECK(undoManager->CouldUndoAction() != 0);
    ZVUT_CHECK(thing->GetName() == "hello");
    ZVUT_CHECK(thing->GetNumber() == 0);

    boost::intrusive_ptr<zvundo::Action> setNumber(new SetNumberAction(thing, 12));
    ZVUT_CHECK(thing->GetName() == "hello");
    ZVUT_CHECK(thing->GetNumber() == 0);
    undoManager->PostAction(setNumber);
    ZVUT_CHECK(thing->GetName() == "hello");
    ZVUT_CHECK(thing->GetNumber() == 12);

    // Takes back the latest action only: the number goes from 12 to 0 while the name stays
    // "hello". The second undo then empties the name.
    undoManager->Undo();
    ZVUT_CHECK(undoManager->CouldRedoAction() != 0);
    ZVUT_CHECK(thing->GetName() == "hello");
    ZVUT_CHECK(thing->GetNumber() == 0);
    undoManager->Undo();
    ZVUT_CHECK(thing->GetName().empty());
    ZVUT_CHECK(thing->GetNumber() == 0);

    // Redo, undo, redo comes to one step forward in total, so the name is back and the number is
    // still 0. It also shows that an action can be performed again after being undone twice.
    undoManager->Redo();
    undoManager->Undo();
    undoManager->Redo();
    ZVUT_CHECK(thing->GetName() == "hello");
    ZVUT_CHECK(thing->GetNumber() == 0);
    undoManager->Redo();
    ZVUT_CHECK(thing->GetName() == "hello");
    ZVUT_CHECK(thing->GetNumber() == 12);

    // A compound is done and undone as one step.
    boost::intrusive_ptr<zvundo::MultiAction> both(new zvundo::MultiAction(u"Set Name and Number"));
    // Adding to the compound performs nothing: the object keeps "hello" and 12 until the compound
    // itself is posted.
    both->AddAction(new SetNameAction(thing, "world"));
    both->AddAction(new SetNumberAction(thing, 42));
    ZVUT_CHECK(thing->GetName() == "hello");
    ZVUT_CHECK(thing->GetNumber() == 12);
    undoManager->PostAction(both);
    ZVUT_CHECK(thing->GetName() == "world");
    ZVUT_CHECK(thing->GetNumber() == 42);
    // One call must restore both values, since the two parts form a single entry.
    undoManager->Undo();
    ZVUT_CHECK(thing->GetName() == "hello");
    ZVUT_CHECK(thing->GetNumber() == 12);

    // Clearing is posted like any other action. At this point the two single actions could still
    // be undone and the compound redone, so both checks below have something to lose.
    undoManager->PostAction(new zvundo::ClearUndoStackAction);
    ZVUT_CHECK(undoManager->CouldRedoAction() == 0);
    ZVUT_CHECK(undoManager->CouldUndoAction() == 0);
}

} // namespace app
