#pragma once
// An ordered set of reference-counted items that announces every change: a session's selected
// clips and tracks, its clip groups and each group's members. Element 0 is the focus item.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/signal.hpp>

#include "zvcore/threads/Threads.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app::utility {

/// T is an intrusive_ptr. Main thread only: a call from another thread changes nothing.
///
/// Every change sends mSelectionChangedSignal once, after the new state is in place, with each
/// changed item once: removed items in their old selection order (so DeselectAll reports the old
/// selection as it was), the others in the order they changed; never in an order of addresses.
/// Null items and repeats in a given list are dropped, the first occurrence winning.
template <typename T>
class SelectionManager : public zvcore::utility::RefCountedObject, private boost::noncopyable {
public:
    using Item = T;
    using ItemList = std::vector<T>;
    using SelectionChangedSignal = boost::signals2::signal<void(const ItemList&)>;

    /// Fires on the main thread inside the changing call; slots see the new selection and may
    /// change it again (their change sends its own signal before the outer call returns).
    SelectionChangedSignal mSelectionChangedSignal;

    SelectionManager() = default;

    /// Replaces the selection by `list` (replace) or adds the listed items not yet selected; the
    /// list's first item becomes the focus. A list equal to the selection in order changes nothing.
    void ReplaceSelection(const ItemList& list, bool replace)
    {
        if (!HV_ASSERT_MAIN_THREAD() || list == mSelection)
            return;
        ItemList changed;
        if (replace) {
            ItemList selection;
            Index index;
            selection.reserve(list.size());
            index.reserve(list.size());
            for (const T& item : list)
                if (item && index.insert(KeyOf(item)).second)
                    selection.push_back(item);
            if (selection == mSelection)
                return;
            // Items in both the old and the new selection count as changed too.
            changed = std::move(mSelection);
            for (const T& item : selection)
                if (!mIndex.count(KeyOf(item)))
                    changed.push_back(item);
            mSelection = std::move(selection);
            mIndex = std::move(index);
        } else {
            const T* first = nullptr;
            for (const T& item : list) {
                if (!item)
                    continue;
                if (!first)
                    first = &item;
                if (mIndex.insert(KeyOf(item)).second) {
                    mSelection.push_back(item);
                    changed.push_back(item);
                }
            }
            if (first)
                FocusStep(*first, changed);
        }
        Send(changed);
    }

    void SelectItem(const T& item, bool replace) { ReplaceSelection(ItemList{item}, replace); }

    /// Removes the listed items that are selected; the others keep their order.
    void DeselectItems(const ItemList& list)
    {
        if (!HV_ASSERT_MAIN_THREAD())
            return;
        if (list == mSelection) {
            DeselectAll();
            return;
        }
        size_t removed = 0;
        Key lastRemoved = nullptr;
        for (const T& item : list)
            if (item && mIndex.erase(KeyOf(item))) {
                ++removed;
                lastRemoved = KeyOf(item);
            }
        if (removed == 0)
            return;
        // The removed items are reported in their selection order, moved out of it as it closes up.
        ItemList changed;
        if (mIndex.empty()) {
            changed = std::move(mSelection);
            mSelection.clear();
        } else if (removed == 1) {
            const auto found = std::find_if(mSelection.begin(), mSelection.end(),
                                            [lastRemoved](const T& item) { return KeyOf(item) == lastRemoved; });
            changed.push_back(std::move(*found));
            mSelection.erase(found);
        } else {
            // One pass over the selection whatever the number removed.
            changed.reserve(removed);
            auto kept = mSelection.begin();
            for (auto it = mSelection.begin(); it != mSelection.end(); ++it) {
                if (!mIndex.count(KeyOf(*it))) {
                    changed.push_back(std::move(*it));
                    continue;
                }
                if (kept != it)
                    *kept = std::move(*it);
                ++kept;
            }
            mSelection.erase(kept, mSelection.end());
        }
        Send(changed);
    }

    void DeselectItem(const T& item) { DeselectItems(ItemList{item}); }

    /// Empties the selection, reporting the old items in their old order.
    void DeselectAll()
    {
        if (!HV_ASSERT_MAIN_THREAD() || mSelection.empty())
            return;
        ItemList old = std::move(mSelection);
        mSelection.clear();
        mIndex.clear();
        Send(old);
    }

    /// Deselects the listed items when every one is selected (also for an empty list); otherwise
    /// adds the missing ones, the first listed item becoming the focus.
    void ToggleItems(const ItemList& list)
    {
        const bool allSelected =
            std::all_of(list.begin(), list.end(), [this](const T& item) { return !item || IsSelected(item); });
        if (allSelected)
            DeselectItems(list);
        else
            ReplaceSelection(list, false);
    }

    void ToggleItem(const T& item) { ToggleItems(ItemList{item}); }

    /// Moves a selected item to the front; an item that is not selected changes nothing.
    void SetFocusItem(const T& item)
    {
        if (!HV_ASSERT_MAIN_THREAD() || !IsSelected(item))
            return;
        ItemList changed;
        FocusStep(item, changed);
        Send(changed);
    }

    bool IsSelected(const T& item) const { return item && mIndex.count(KeyOf(item)) != 0; }
    /// A copy of the selection, in order.
    ItemList GetSelection() const { return mSelection; }
    uint64_t GetSelectionCount() const { return mSelection.size(); }
    /// False when the selection is empty (`item` untouched); else the focus item in `item`.
    bool GetFirstSelected(T& item) const
    {
        if (mSelection.empty())
            return false;
        item = mSelection.front();
        return true;
    }

    /// While off, changes are made as usual but the signal is not sent. On for a new manager.
    void SetNotificationsEnabled(bool enabled) { mNotificationsEnabled = enabled; }
    bool AreNotificationsEnabled() const { return mNotificationsEnabled; }

protected:
    ~SelectionManager() override = default;

private:
    using Key = const typename T::element_type*;
    using Index = std::unordered_set<Key>;

    static Key KeyOf(const T& item) { return item.get(); }

    /// Brings a selected `item` to the front, noting it and the old front as changed.
    void FocusStep(const T& item, ItemList& changed)
    {
        if (mSelection.empty() || mSelection.front() == item)
            return;
        const auto found = std::find(mSelection.begin(), mSelection.end(), item);
        if (found == mSelection.end())
            return;
        const T oldFront = mSelection.front();
        std::rotate(mSelection.begin(), found, found + 1);
        for (const T* noted : {&oldFront, &item})
            if (std::find(changed.begin(), changed.end(), *noted) == changed.end())
                changed.push_back(*noted);
    }

    void Send(const ItemList& changed)
    {
        if (changed.empty() || !mNotificationsEnabled)
            return;
        // A slot may drop the last outside reference to this manager.
        boost::intrusive_ptr<SelectionManager> keepAlive;
        if (RefCount() > 0)
            keepAlive.reset(this);
        mSelectionChangedSignal(changed);
    }

    // transient
    ItemList mSelection;
    Index mIndex;
    bool mNotificationsEnabled = true;
};

} // namespace app::utility
