/*
 * Lets scripts inspect and step through a document's undo history. The object holds only the id
 * given to Initialize and fetches the undoer afresh whenever it is used; a missing document
 * raises, while a document without an undoer gives zero, false or an empty list. Levels count from
 * the newest state: 0 means everything is done, and higher numbers mean more entries undone. The
 * oldest entry has to stay done, so both GotoLevel and CanUndo stop short of it, and Undo relies
 * on CanUndo for that.
 */
#include "Scripting/Documents/MultiUndoerObject.h"

#include <algorithm>
#include <climits>

#include "Document/Document.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Undo/MultiUndoer.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvundo/Action.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::MultiUndoerObject);

namespace hsc::dom {

namespace {

// Clamps before the cast, since a count above INT_MAX would not fit an int: with a 32-bit int,
// 3000000000 becomes 2147483647.
int Narrowed(size_t count) { return static_cast<int>(std::min<size_t>(count, INT_MAX)); }

} // namespace

MultiUndoerObject::MultiUndoerObject() : zvscripting::ScriptObject(GetClassname()) {}

MultiUndoerObject::~MultiUndoerObject() = default;

const char* MultiUndoerObject::GetClassname() { return "UndoStack"; }

const char* MultiUndoerObject::GetDescription()
{
    return "The UndoStack provides functionality for Undo/Redo of its associated document.";
}

// The pure queries are declared for the scripting thread, while currentLevel, redo and undo, which
// can move the stack, carry main thread flags. The object and its items are all flagged as
// excluded.
void MultiUndoerObject::DefineObject()
{
    using namespace zvscripting;
    using T = MultiUndoerObject;
    definition::Items<T> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Property("numLevels", &T::GetNumLevels, kAccess_ScriptingThread | kItem_Excluded,
                   "The number of levels (entries) on the undo stack.", "See 'currentLevel' for more information.");
    items.Property("currentLevel", PropertyType<int>(), ParameterType<int>(""), &T::GetLevel, &T::GotoLevel,
                   kAccess_MainThreadRead | kItem_Excluded, "The latest redone entry on the undo stack.",
                   "Each state, which MultiUndoer refers to as a level, is in between actions. MultiUndoer numbers the "
                   "levels[0..n] with 0 being the most recent - the state in which all actions on the stack are done, "
                   "and n being the oldest state - the state in which all\tactions on the stack are undone.");
    items
        .Method("getLevelDescriptions", &T::GetActionDescriptions, kAccess_ScriptingThread | kItem_Excluded,
                "Retrieve a list of names of the entries on the UndoStack. Pass argument 'true' to also retrieve "
                "undone operations.",
                ParameterType<bool>(false, nullptr))
        .Remarks("The operations in the list are stored in order of execution. I.e. the oldest operation is the first "
                 "entry of the list.");
    items.Property("canRedo", &T::CanRedo, kAccess_ScriptingThread | kItem_Excluded,
                   "Whether this undoer is able to redo an operation.",
                   "The MultiUndoer can only redo an operation, if it was performed before and has been undone.");
    items.Property("canUndo", &T::CanUndo, kAccess_ScriptingThread | kItem_Excluded,
                   "Whether this undoer is able to undo an operation.",
                   "The MultiUndoer can only undo an operation, which was done previously. The opening of a document "
                   "can not be undone.");
    items.Method("redo", &T::Redo, kAccess_MainThreadChange | kItem_Excluded, "Redo the latest undone operation.");
    items.Method("undo", &T::Undo, kAccess_MainThreadChange | kItem_Excluded, "Undo the latest done operation.");
}

// Stores the id without looking it up, so an unknown document raises only at the first use.
void MultiUndoerObject::Initialize(zvcore::utility::Guid documentID) { documentID_ = documentID; }

boost::intrusive_ptr<zvundo::MultiUndoer> MultiUndoerObject::GetMultiUndoer() const
{
    // The lookup throws when the document is gone, so its result needs no check. A null returned
    // from here means that the document has no undoer.
    return DocumentProxy::GetDocumentSharedPtr(documentID_)->GetUndoer();
}

int MultiUndoerObject::GetNumLevels() const
{
    const boost::intrusive_ptr<zvundo::MultiUndoer> undoer = GetMultiUndoer();
    // Counts undone entries as well as done ones.
    return undoer ? Narrowed(undoer->size()) : 0;
}

int MultiUndoerObject::GetLevel() const
{
    const boost::intrusive_ptr<zvundo::MultiUndoer> undoer = GetMultiUndoer();
    // The level equals the number of undone entries: with five entries of which two are undone, it
    // is 2.
    return undoer ? Narrowed(undoer->GetLevel()) : 0;
}

// Accepts levels from 0 to one less than the number of entries. With three entries, 0, 1 and 2 are
// valid, and 3 is refused. An empty stack has no valid level.
bool MultiUndoerObject::GotoLevel(int level) const
{
    const boost::intrusive_ptr<zvundo::MultiUndoer> undoer = GetMultiUndoer();
    // The last level would undo the oldest entry too.
    if (!undoer || level < 0 || level >= Narrowed(undoer->size()))
        return false;
    return undoer->GotoLevel(level);
}

// Walks the whole stack and keeps its order, leaving out undone entries unless asked for them.
// With entries A, B and C, of which C is undone, the result is A, B by default and A, B, C with
// `includeUndone`.
std::vector<zvcore::UTF16String> MultiUndoerObject::GetActionDescriptions(bool includeUndone) const
{
    std::vector<zvcore::UTF16String> names;
    const boost::intrusive_ptr<zvundo::MultiUndoer> undoer = GetMultiUndoer();
    if (!undoer)
        return names;
    // The full size is an upper limit, as undone entries may be skipped below.
    names.reserve(undoer->size());
    for (auto it = undoer->begin(); it != undoer->end(); ++it)
        if (includeUndone || (*it)->IsDone())
            names.push_back((*it)->GetActionString());
    return names;
}

bool MultiUndoerObject::CanRedo() const
{
    const boost::intrusive_ptr<zvundo::MultiUndoer> undoer = GetMultiUndoer();
    return undoer && undoer->CouldRedoAction();
}

bool MultiUndoerObject::CanUndo() const
{
    const boost::intrusive_ptr<zvundo::MultiUndoer> undoer = GetMultiUndoer();
    if (!undoer || !undoer->CouldUndoAction())
        return false;
    // Entries still done are all entries less the undone ones. Three entries at level 1 leave two
    // done, so one may be undone; at level 2 only the oldest is left and the answer is false, even
    // though the undoer itself could go on. The subtraction is unsigned and needs a level no
    // greater than the size.
    const size_t done = undoer->size() - undoer->GetLevel();
    return done > 1;
}

bool MultiUndoerObject::Redo() const
{
    const boost::intrusive_ptr<zvundo::MultiUndoer> undoer = GetMultiUndoer();
    // CanRedo fetches the undoer itself and is false when there is none, so `undoer` is
    // dereferenced only after that test. This relies on both lookups giving the same undoer.
    return CanRedo() && undoer->Redo();
}

bool MultiUndoerObject::Undo() const
{
    const boost::intrusive_ptr<zvundo::MultiUndoer> undoer = GetMultiUndoer();
    // Asking CanUndo, and not just the undoer, is what keeps the oldest entry from being undone;
    // it also covers a null undoer, as in Redo.
    return CanUndo() && undoer->Undo();
}

} // namespace hsc::dom
