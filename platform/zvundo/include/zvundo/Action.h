#pragma once
// One undoable change.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvundo {

class StateRestorer;

/// An undoable change, built unperformed. `Redo()` performs it (the first time when it is posted
/// on a history, or when a caller applies it at once without history) and `Undo()` reverses it;
/// subclasses do the work in `RedoSelf` and `UndoSelf`. Both calls keep track of whether the
/// action is done and do nothing when it already is (or is not), so a change is never applied
/// twice.
///
/// The two construction flags:
/// - `undoable`: false for a change that cannot be taken back. Posting one performs it and then
///   empties the history, since nothing older can be undone across it.
/// - `mergeable`: consecutive posts of mergeable actions of the same class and action type become
///   one history entry (one undo reverses them all), provided the earlier action agrees
///   (`CanMergeWith`: same target, say) and the state after the first equals the state before the
///   next (`StateRestorer::MergeIn`), or neither carries a restorer. Meant for changes that arrive
///   in bursts, such as dragging a control.
///
/// Held by `boost::intrusive_ptr`; used on one thread (the main thread).
class Action : public zvcore::utility::RefCountedObject {
public:
    Action(bool undoable, bool mergeable, const zvcore::UTF16String& name);
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    ~Action() override;

    /// The name shown for the action in the history.
    virtual zvcore::UTF16String GetActionString() const;
    virtual zvcore::UTF16String GetUndoDescription() const;
    virtual zvcore::UTF16String GetRedoDescription() const;
    /// Reverses the action (through `UndoSelf`) when it is done.
    virtual void Undo();
    /// Performs the action (through `RedoSelf`) when it is not done.
    virtual void Redo();
    /// Whether the action can still be undone or redone (the objects it works on still exist).
    virtual bool DoStillViable() const;
    /// Asked of the newest entry when `next`, mergeable and of the same class and action type, is
    /// posted right after it: whether the two are one change (the same control dragged on, not two
    /// objects that happen to be edited alike). The base answers false, so nothing merges unless
    /// its class says how.
    virtual bool CanMergeWith(const Action& next) const;

    void SetActionString(const zvcore::UTF16String& name);
    /// The history type key, such as "A;Paste"; a later call replaces an earlier one.
    void SetActionType(const zvcore::UTF16String& type);
    const zvcore::UTF16String& GetActionType() const;

    void SetBeforeRestorer(boost::intrusive_ptr<StateRestorer> restorer);
    void SetAfterRestorer(boost::intrusive_ptr<StateRestorer> restorer);
    boost::intrusive_ptr<StateRestorer> GetBeforeRestorer() const;
    boost::intrusive_ptr<StateRestorer> GetAfterRestorer() const;

    /// True once performed and until undone.
    bool IsDone() const { return done_; }
    bool IsUndoable() const { return undoable_; }
    bool IsMergeable() const { return mergeable_; }

protected:
    virtual void RedoSelf() = 0;
    virtual void UndoSelf() = 0;

private:
    zvcore::UTF16String name_;
    zvcore::UTF16String type_;
    boost::intrusive_ptr<StateRestorer> before_;
    boost::intrusive_ptr<StateRestorer> after_;
    bool undoable_;
    bool mergeable_;
    bool done_ = false;
};

using ActionPtr = boost::intrusive_ptr<Action>;

} // namespace zvundo
