#pragma once
// The undo history of a document.

#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvundo/Action.h"

namespace zvundo {

class MultiUndoerHooks;

/// A linear history of actions. Entries are kept oldest first; the ones in effect form a prefix
/// and the undone ones (which a redo repeats) follow. Posting drops the undone entries.
///
/// Levels: each state between entries is a level, numbered from the newest: level 0 has every
/// entry done, level `size()` has every entry undone. `GetLevel()` is the current one.
///
/// Limit: the constructor's number is the most entries kept (a number below 1 means no limit).
/// Posting beyond it drops the oldest entry; the state before that entry can then no longer be
/// reached.
///
/// Serial numbers: every state the history reaches gets a number that is never 0, and undo and
/// redo bring back the number that state had, so a caller that stored the number at a save point
/// recognises that point again. A state that is left for good (a dropped redo branch, a dropped
/// oldest entry) never comes back, and neither does its number.
///
/// Failures: an exception from an action or a restorer leaves the history as it was before the
/// failing step and is passed on; `OnItemsChanged` is still called so the owner sees the change
/// end. Changing the history from inside one of its own changes (from an action, a restorer or a
/// hook) throws std::logic_error.
///
/// Used on the main thread: posting, undo, redo and level changes from another thread are reported
/// as a failed check and refused (false, nothing changed).
class MultiUndoer : public zvcore::utility::RefCountedObject {
public:
    using const_iterator = std::deque<boost::intrusive_ptr<Action>>::const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    explicit MultiUndoer(int maxLevels);
    MultiUndoer(const MultiUndoer&) = delete;
    MultiUndoer& operator=(const MultiUndoer&) = delete;
    ~MultiUndoer() override;

    /// The hooks are not owned; null removes them.
    void SetHooks(MultiUndoerHooks* hooks);
    MultiUndoerHooks* GetHooks() const;
    /// When set, undo and redo also run the restorers of the children of multi-actions (each
    /// right after that child), not only those of the history entries. Off by default.
    void SetDeepRestoreState(bool deep);
    bool GetDeepRestoreState() const;
    int GetMaxLevels() const;

    /// Performs the action (its first `Redo()`) and records it as the newest entry, dropping the
    /// undone entries. Returns false, changing nothing, for a null action or one that is already
    /// done (in this history or applied without one).
    bool PostAction(boost::intrusive_ptr<Action> action);

    /// The entry an undo would reverse, or null when there is none or it is no longer viable.
    boost::intrusive_ptr<Action> CouldUndoAction() const;
    /// The entry a redo would repeat, or null when there is none or it is no longer viable.
    boost::intrusive_ptr<Action> CouldRedoAction() const;
    /// Reverse the entry `CouldUndoAction()` names / repeat the one `CouldRedoAction()` names.
    /// False when there is none.
    bool Undo();
    bool Redo();
    /// Undoes or redoes entries until the history stands at `level`. False, changing nothing, when
    /// the level is out of range [0, size()]; false after the steps it could take when an entry on
    /// the way is no longer viable.
    bool GotoLevel(int level);
    size_t GetLevel() const;

    size_t size() const;
    bool empty() const;
    int GetCurSerialNumber() const;

    /// Every entry, oldest first, undone ones included (`Action::IsDone` tells them apart).
    const_iterator begin() const;
    const_iterator end() const;
    /// The entries in effect, newest first: `*rbegin()` is the action that produced the current
    /// state. Undone entries are not visited.
    const_reverse_iterator rbegin() const;
    const_reverse_iterator rend() const;

protected:
    /// After every change of the history (post, undo, redo, level change), also after a failed
    /// one. The base does nothing.
    virtual void OnItemsChanged();
    /// Before an action is posted, ahead of every hook. The base does nothing.
    virtual void OnJustBeforePost(boost::intrusive_ptr<Action> action);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

using MultiUndoerPtr = boost::intrusive_ptr<MultiUndoer>;

} // namespace zvundo
