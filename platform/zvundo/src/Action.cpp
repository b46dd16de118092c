/*
 * Wraps the work of derived classes, UndoSelf and RedoSelf, in Undo and Redo, which return at once
 * when the done flag shows the action already stands on that side. Each call measures its nesting
 * depth. A nested action runs its own restorer if deep restoring is on, while one called at depth
 * 0 leaves its restorers to the caller.
 */
#include "zvundo/Action.h"

#include "RestoreContext.h"
#include "zvundo/ClearUndoStackAction.h"
#include "zvundo/StateRestorer.h"

namespace zvundo {

Action::Action(bool undoable, bool mergeable, const zvcore::UTF16String& name)
    : name_(name), undoable_(undoable), mergeable_(mergeable)
{
}

Action::~Action() = default;

zvcore::UTF16String Action::GetActionString() const { return name_; }
// The name comes through the virtual call, so an unnamed compound whose first child is "Move"
// reads "Undo Move".
zvcore::UTF16String Action::GetUndoDescription() const { return u"Undo " + GetActionString(); }
zvcore::UTF16String Action::GetRedoDescription() const { return u"Redo " + GetActionString(); }

void Action::Undo()
{
    if (!done_)
        return;
    int depth;
    {
        detail::NestingScope nesting;
        depth = nesting.Depth();
        UndoSelf();
    }
    // Cleared only after UndoSelf returns, so a throw there leaves the action marked done. If the
    // restorer below throws, the action already counts as undone.
    done_ = false;
    // The history restores its own entries; nested actions only when asked for deep restoring.
    if (depth > 0 && detail::DeepRestoreActive() && before_)
        before_->RestoreState();
}

void Action::Redo()
{
    if (done_)
        return;
    int depth;
    {
        detail::NestingScope nesting;
        depth = nesting.Depth();
        RedoSelf();
    }
    done_ = true;
    if (depth > 0 && detail::DeepRestoreActive() && after_)
        after_->RestoreState();
}

bool Action::DoStillViable() const { return true; }

// Refuses by default: the mergeable flag alone joins nothing until a derived class overrides this.
bool Action::CanMergeWith(const Action&) const { return false; }

void Action::SetActionString(const zvcore::UTF16String& name) { name_ = name; }
void Action::SetActionType(const zvcore::UTF16String& type) { type_ = type; }
const zvcore::UTF16String& Action::GetActionType() const { return type_; }

void Action::SetBeforeRestorer(boost::intrusive_ptr<StateRestorer> restorer) { before_ = std::move(restorer); }
void Action::SetAfterRestorer(boost::intrusive_ptr<StateRestorer> restorer) { after_ = std::move(restorer); }
boost::intrusive_ptr<StateRestorer> Action::GetBeforeRestorer() const { return before_; }
boost::intrusive_ptr<StateRestorer> Action::GetAfterRestorer() const { return after_; }

// Not undoable, which makes MultiUndoer::Record empty the history; RedoSelf itself has nothing to
// do.
ClearUndoStackAction::ClearUndoStackAction() : Action(false, false, u"Clear History") {}
ClearUndoStackAction::~ClearUndoStackAction() = default;
void ClearUndoStackAction::RedoSelf() {}
void ClearUndoStackAction::UndoSelf() {}

} // namespace zvundo
