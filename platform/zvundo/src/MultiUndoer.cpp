/*
 * Keeps a linear history as two parallel deques plus a count of the entries in effect, and moves
 * that count as entries are undone and redone. Posting performs the action first and then records
 * it, which drops the undone entries, may merge the action into the newest entry and trims the
 * oldest ones. Posts, undos, redos and level changes pass through RunChange, which refuses nesting
 * and notifies the owner at the end. The history runs the restorers of its entries itself, after
 * the action has been undone or redone.
 */
#include "zvundo/MultiUndoer.h"

#include <climits>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "RestoreContext.h"
#include "zvcore/threads/Threads.h"
#include "zvundo/Action.h"
#include "zvundo/ClearUndoStackAction.h"
#include "zvundo/MultiUndoerHooks.h"
#include "zvundo/StateRestorer.h"

namespace zvundo {

MultiUndoerHooks::~MultiUndoerHooks() = default;

namespace {

// What the history keeps beside each entry's action.
struct EntryInfo {
    // Serial number of the state this entry leads to; NewSerial supplies it when the entry is
    // recorded or merged into.
    int serialAfter = 0;
    // Earlier actions merged into this entry, oldest first; the entry's action is the newest.
    std::vector<ActionPtr> absorbed;
};

} // namespace

struct MultiUndoer::Impl {
    int maxLevels;
    MultiUndoerHooks* hooks = nullptr;
    bool deepRestore = false;

    // The same index in actions and infos means the same entry, so whatever adds or removes in one
    // must do so in the other.
    std::deque<ActionPtr> actions;
    std::deque<EntryInfo> infos;
    // Entries [0, done) are in effect and [done, size) are undone. It is also the index of the
    // next entry to redo.
    size_t done = 0;

    int baseSerial = 1; // the state before the oldest entry
    int nextSerial = 2;
    bool changing = false;
    // The newest entry was posted by the last change, so a mergeable follower may join it.
    bool mayMergeIntoNewest = false;

    explicit Impl(int levels) : maxLevels(levels) {}

    int NewSerial()
    {
        int serial = nextSerial;
        // Wraps to 1, not 0, because 0 is never a valid serial number.
        nextSerial = nextSerial == INT_MAX ? 1 : nextSerial + 1;
        return serial;
    }

    int CurrentSerial() const { return done == 0 ? baseSerial : infos[done - 1].serialAfter; }

    bool Viable(size_t index) const
    {
        if (!actions[index]->DoStillViable())
            return false;
        // Undoing or redoing a merged entry runs the absorbed actions too, so one that is no
        // longer viable blocks the whole entry.
        for (const auto& action : infos[index].absorbed)
            if (!action->DoStillViable())
                return false;
        return true;
    }

    void DropUndone()
    {
        actions.resize(done);
        infos.resize(done);
    }

    void Clear()
    {
        actions.clear();
        infos.clear();
        done = 0;
    }

    // Tells whether the state after one action and the state before the next are the same. Two
    // missing restorers agree, a single missing one does not. Classes are compared first, so
    // MergeIn only meets a restorer of its own class.
    static bool RestorersAgree(const StateRestorerPtr& after, const StateRestorerPtr& before)
    {
        if (!after && !before)
            return true;
        if (!after || !before || typeid(*after) != typeid(*before))
            return false;
        return after->MergeIn(before);
    }

    // Joins the action to the newest entry when that entry came from the last change and both
    // actions accept. The entry count stays the same, so a merge never pushes out the oldest
    // entry.
    bool TryMerge(const ActionPtr& action)
    {
        if (!mayMergeIntoNewest || done == 0 || done != actions.size() || !action->IsMergeable())
            return false;
        const ActionPtr& newest = actions[done - 1];
        if (!newest->IsMergeable() || typeid(*newest) != typeid(*action) ||
            newest->GetActionType() != action->GetActionType() || !newest->CanMergeWith(*action))
            return false;
        // Once merged, the restorers between the two actions are no longer run, so they have to
        // describe the same state.
        if (!RestorersAgree(newest->GetAfterRestorer(), action->GetBeforeRestorer()))
            return false;
        EntryInfo& info = infos[done - 1];
        // Must come before the assignment below, since newest refers to that very slot. Posting A,
        // B and C that all merge leaves absorbed = {A, B} with C as the entry's action.
        info.absorbed.push_back(newest);
        actions[done - 1] = action;
        // The merged entry ends in a new state, so a save point stored before the merge no longer
        // matches.
        info.serialAfter = NewSerial();
        return true;
    }

    // Enters a performed action into the history.
    void Record(const ActionPtr& action)
    {
        DropUndone();
        if (!action->IsUndoable()) {
            // Read before Clear, which discards the serial numbers it is taken from.
            const int current = CurrentSerial();
            Clear();
            // Clearing the history leaves the document alone and keeps its number; another action
            // that cannot be undone has produced a new state.
            baseSerial = dynamic_cast<ClearUndoStackAction*>(action.get()) ? current : NewSerial();
            mayMergeIntoNewest = false;
            return;
        }
        if (!TryMerge(action)) {
            actions.push_back(action);
            infos.push_back(EntryInfo{NewSerial(), {}});
            ++done;
        }
        while (maxLevels > 0 && actions.size() > static_cast<size_t>(maxLevels)) {
            // The state after the dropped entry becomes the new base. With a limit of 2 and
            // entries numbered 2, 3 and 4, the first goes, baseSerial becomes 2 and done falls
            // from 3 to 2.
            baseSerial = infos.front().serialAfter;
            actions.pop_front();
            infos.pop_front();
            --done;
        }
        mayMergeIntoNewest = true;
    }

    template <typename F>
    void Hook(F member, const ActionPtr& action)
    {
        if (hooks)
            (hooks->*member)(action);
    }

    // Reverses one entry, then restores the state before it. The count moves only after the
    // actions succeed, so a throw from them leaves the entry in effect.
    void UndoEntry(size_t index)
    {
        const ActionPtr action = actions[index];
        const EntryInfo& info = infos[index];
        Hook(&MultiUndoerHooks::OnBeforeUndoAction, action);
        {
            detail::DeepRestoreScope deep(deepRestore);
            if (info.absorbed.empty()) {
                action->Undo();
            } else {
                // These actions are called at depth 0, so none runs its own restorer; only the
                // oldest one's before restorer runs, below.
                std::vector<ActionPtr> all = info.absorbed;
                all.push_back(action);
                detail::UndoInReverse(all.data(), all.size());
            }
        }
        --done;
        mayMergeIntoNewest = false;
        const ActionPtr& oldest = info.absorbed.empty() ? action : info.absorbed.front();
        if (StateRestorerPtr restorer = oldest->GetBeforeRestorer())
            restorer->RestoreState();
        Hook(&MultiUndoerHooks::OnAfterUndoAction, action);
    }

    void RedoEntry(size_t index)
    {
        const ActionPtr action = actions[index];
        const EntryInfo& info = infos[index];
        Hook(&MultiUndoerHooks::OnBeforeRedoAction, action);
        {
            detail::DeepRestoreScope deep(deepRestore);
            if (info.absorbed.empty()) {
                action->Redo();
            } else {
                std::vector<ActionPtr> all = info.absorbed;
                all.push_back(action);
                detail::RedoInOrder(all.data(), all.size());
            }
        }
        ++done;
        mayMergeIntoNewest = false;
        // The entry's action is the newest of a merged group, so its after restorer describes the
        // final state.
        if (StateRestorerPtr restorer = action->GetAfterRestorer())
            restorer->RestoreState();
        Hook(&MultiUndoerHooks::OnAfterRedoAction, action);
    }
};

MultiUndoer::MultiUndoer(int maxLevels) : impl_(std::make_unique<Impl>(maxLevels)) {}

MultiUndoer::~MultiUndoer() = default;

void MultiUndoer::SetHooks(MultiUndoerHooks* hooks) { impl_->hooks = hooks; }
MultiUndoerHooks* MultiUndoer::GetHooks() const { return impl_->hooks; }
void MultiUndoer::SetDeepRestoreState(bool deep) { impl_->deepRestore = deep; }
bool MultiUndoer::GetDeepRestoreState() const { return impl_->deepRestore; }
int MultiUndoer::GetMaxLevels() const { return impl_->maxLevels; }

namespace {

// Runs one change of the history: refuses a change nested in another, and tells the owner when it
// ends, also when it ends with an exception (a failure of the change outranks one of the notice).
template <typename Body, typename Notify>
void RunChange(bool& changing, Body&& body, Notify&& notify)
{
    // Thrown before the flag is touched, so the outer change keeps its hold on it.
    if (changing)
        throw std::logic_error("zvundo: the history was changed from inside one of its own changes");
    changing = true;
    try {
        body();
    } catch (...) {
        changing = false;
        try {
            notify();
        } catch (...) {
        }
        throw;
    }
    // Reset before the notice, so OnItemsChanged may itself start a change.
    changing = false;
    notify();
}

} // namespace

bool MultiUndoer::PostAction(boost::intrusive_ptr<Action> action)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!action || action->IsDone())
        return false;
    RunChange(
        impl_->changing,
        [&] {
            OnJustBeforePost(action);
            impl_->Hook(&MultiUndoerHooks::OnBeforePostAction, action);
            impl_->Hook(&MultiUndoerHooks::OnBeforeRedoAction, action);
            // Performed before Record, so if it throws, the undone entries are still there to
            // redo. The after restorer is not run on this first performing.
            action->Redo();
            impl_->Record(action);
            impl_->Hook(&MultiUndoerHooks::OnAfterRedoAction, action);
            impl_->Hook(&MultiUndoerHooks::OnAfterPostAction, action);
        },
        [this] { OnItemsChanged(); });
    return true;
}

boost::intrusive_ptr<Action> MultiUndoer::CouldUndoAction() const
{
    if (impl_->done == 0 || !impl_->Viable(impl_->done - 1))
        return {};
    return impl_->actions[impl_->done - 1];
}

boost::intrusive_ptr<Action> MultiUndoer::CouldRedoAction() const
{
    if (impl_->done == impl_->actions.size() || !impl_->Viable(impl_->done))
        return {};
    return impl_->actions[impl_->done];
}

bool MultiUndoer::Undo()
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!CouldUndoAction())
        return false;
    RunChange(impl_->changing, [&] { impl_->UndoEntry(impl_->done - 1); }, [this] { OnItemsChanged(); });
    return true;
}

bool MultiUndoer::Redo()
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!CouldRedoAction())
        return false;
    RunChange(impl_->changing, [&] { impl_->RedoEntry(impl_->done); }, [this] { OnItemsChanged(); });
    return true;
}

bool MultiUndoer::GotoLevel(int level)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (level < 0 || static_cast<size_t>(level) > impl_->actions.size())
        return false;
    // With 5 entries, level 2 means 3 done; from 5 done, that takes two undos.
    const size_t target = impl_->actions.size() - static_cast<size_t>(level); // entries done there
    if (target == impl_->done)
        return true;
    bool reached = true;
    RunChange(
        impl_->changing,
        [&] {
            // At most one of the two loops runs. Viability is checked again before each step,
            // because earlier steps may change it, and the owner is notified once for the whole
            // walk.
            while (impl_->done > target) {
                if (!impl_->Viable(impl_->done - 1)) {
                    reached = false;
                    return;
                }
                impl_->UndoEntry(impl_->done - 1);
            }
            while (impl_->done < target) {
                if (!impl_->Viable(impl_->done)) {
                    reached = false;
                    return;
                }
                impl_->RedoEntry(impl_->done);
            }
        },
        [this] { OnItemsChanged(); });
    return reached;
}

size_t MultiUndoer::GetLevel() const { return impl_->actions.size() - impl_->done; }
size_t MultiUndoer::size() const { return impl_->actions.size(); }
bool MultiUndoer::empty() const { return impl_->actions.empty(); }
int MultiUndoer::GetCurSerialNumber() const { return impl_->CurrentSerial(); }

// Posting can add or remove entries and so invalidate these iterators; undo and redo leave the
// deque itself alone.
MultiUndoer::const_iterator MultiUndoer::begin() const { return impl_->actions.cbegin(); }
MultiUndoer::const_iterator MultiUndoer::end() const { return impl_->actions.cend(); }

MultiUndoer::const_reverse_iterator MultiUndoer::rbegin() const
{
    // A reverse iterator reads the element before its base: with 3 of 5 done it starts at index 2.
    // With none done it equals rend().
    return const_reverse_iterator(impl_->actions.cbegin() + static_cast<std::ptrdiff_t>(impl_->done));
}

MultiUndoer::const_reverse_iterator MultiUndoer::rend() const
{
    return const_reverse_iterator(impl_->actions.cbegin());
}

void MultiUndoer::OnItemsChanged() {}
void MultiUndoer::OnJustBeforePost(boost::intrusive_ptr<Action>) {}

} // namespace zvundo
