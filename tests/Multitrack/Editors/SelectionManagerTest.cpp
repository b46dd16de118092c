// The ordered selection sets: the resulting order, the exact list of changed items each call
// reports (or that it sends nothing), the lookup kept in step with the order, the focus item, the
// notification switch, and slots that change the set or drop it while it signals.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Multitrack/Editors/SelectionManager.h"

namespace {

// Counts its own references, so that intrusive pointers can hold it and a test can read how many
// holders remain.
struct Item : zvcore::utility::RefCountedObject {
    explicit Item(char n) : name(n) {}
    char name;
};
using ItemPtr = boost::intrusive_ptr<Item>;
using Manager = app::utility::SelectionManager<ItemPtr>;
using ManagerPtr = boost::intrusive_ptr<Manager>;

/// Items A to E, written as letters; '0' stands for a null item in a list.
class Pool {
public:
    // The map keeps one reference to each item for as long as the pool lives, so items outlast any
    // manager that drops them.
    Pool()
    {
        for (char c = 'A'; c <= 'E'; ++c)
            items_[c] = new Item(c);
    }
    // Uses at(), which throws for a letter outside A to E, so a mistyped case fails loudly instead
    // of quietly testing a null item.
    ItemPtr operator[](char c) const { return c == '0' ? ItemPtr() : items_.at(c); }
    // Keeps repeats and nulls exactly as written: "A0BA" gives A, null, B, A. Cleaning such a list
    // is the manager's task under test.
    std::vector<ItemPtr> List(const std::string& letters) const
    {
        std::vector<ItemPtr> list;
        for (char c : letters)
            list.push_back((*this)[c]);
        return list;
    }
    const std::map<char, ItemPtr>& All() const { return items_; }

private:
    std::map<char, ItemPtr> items_;
};

// The reverse of Pool::List. A null is written as '0', so one that slipped into a selection or a
// report would show up in the comparison.
std::string Letters(const std::vector<ItemPtr>& list)
{
    std::string letters;
    for (const ItemPtr& item : list)
        letters += item ? item->name : '0';
    return letters;
}

std::string Sorted(std::string letters)
{
    std::sort(letters.begin(), letters.end());
    return letters;
}

/// Every signal a manager sends: the changed items and the selection a slot sees at that moment.
struct Recorder {
    // The slot captures this object and the manager by reference, so a Recorder must stay where it
    // was built and the manager must be alive whenever it signals.
    explicit Recorder(Manager& manager)
        : connection(manager.mSelectionChangedSignal.connect([this, &manager](const std::vector<ItemPtr>& changed) {
              signals.push_back({Letters(changed), Letters(manager.GetSelection())});
          }))
    {
    }
    struct Signal {
        std::string changed, selectionSeen;
    };
    std::vector<Signal> signals;
    // Declared last and therefore destroyed first: the slot is disconnected before the vector it
    // writes to goes away.
    boost::signals2::scoped_connection connection;
};

using Call = std::function<void(Manager&, const Pool&)>;

// The call keeps only the pointer to the letters, which is fine for string literals, and builds
// the item list when it runs, once a pool is at hand.
Call Replace(const char* list, bool replace)
{
    return [=](Manager& m, const Pool& p) { m.ReplaceSelection(p.List(list), replace); };
}
Call Deselect(const char* list)
{
    return [=](Manager& m, const Pool& p) { m.DeselectItems(p.List(list)); };
}
// A list that is only partly selected gets selected: with A,B held, toggling C,B gives C,A,B.
// Items are removed only if all those listed are held: toggling C,A out of A,B,C leaves B.
Call Toggle(const char* list)
{
    return [=](Manager& m, const Pool& p) { m.ToggleItems(p.List(list)); };
}

// One row of the table: a starting selection, one call on it, and the selection and report
// expected afterwards.
struct Case {
    const char* what;
    const char* start;
    Call call;
    const char* selection;
    /// The changed items, compared as a set unless `ordered`; nullopt when nothing may be sent.
    std::optional<std::string> changed;
    // Set for the rows that empty the selection by deselecting. There the report follows the
    // selection's own order, so deselecting A,C,B from B,C,A reports B,C,A.
    bool ordered = false;
};

TEST(SelectionManager, ChangesAndTheirReportedItems)
{
    const Pool pool;
    // A report can hold more than the items that enter or leave. When an item is brought to the
    // front, it and the former focus item are reported as well: adding C to A,B reports A and C
    // but not B, and toggling B,C on A,B reports all three. Removing the focus item reports only
    // that item, although the next one moves up to the front.
    const std::vector<Case> cases = {
        // Replacing.
        {"replace by an equal list", "AB", Replace("AB", true), "AB", std::nullopt},
        {"replace A,B by B,A", "AB", Replace("BA", true), "BA", "AB"},
        {"replace by an empty list", "AB", Replace("", true), "", "AB"},
        {"replace by an overlapping list", "AB", Replace("BC", true), "BC", "ABC"},
        {"replace with repeats and nulls: stored once", "", Replace("A0BA", true), "AB", "AB"},
        {"replace by a list equal once cleaned", "AB", Replace("AB0B", true), "AB", std::nullopt},
        {"select one, replacing", "AB", [](Manager& m, const Pool& p) { m.SelectItem(p['C'], true); }, "C", "ABC"},
        // Adding.
        {"add an equal list", "AB", Replace("AB", false), "AB", std::nullopt},
        {"add C to A,B", "AB", Replace("C", false), "CAB", "AC"},
        {"add B to A,B", "AB", Replace("B", false), "BA", "AB"},
        {"add A to A,B", "AB", Replace("A", false), "AB", std::nullopt},
        {"add an empty list", "AB", Replace("", false), "AB", std::nullopt},
        {"add several: the first in front, the rest at the end", "AB", Replace("D0CB", false), "DABC", "ACD"},
        {"add to an empty selection", "", Replace("BA", false), "BA", "AB"},
        // Deselecting.
        {"deselect the whole selection", "BCA", Deselect("BCA"), "", "BCA", true},
        {"deselect the whole selection in another order", "BCA", Deselect("ACB"), "", "BCA", true},
        {"deselect unselected items", "AB", Deselect("CD0"), "AB", std::nullopt},
        {"deselect an empty list from nothing", "", Deselect(""), "", std::nullopt},
        {"deselect some", "ABCD", Deselect("D0BE"), "AC", "BD"},
        {"deselect the focus item", "ABC", [](Manager& m, const Pool& p) { m.DeselectItem(p['A']); }, "BC", "A"},
        {"deselect all", "BCA", [](Manager& m, const Pool&) { m.DeselectAll(); }, "", "BCA", true},
        {"deselect all of nothing", "", [](Manager& m, const Pool&) { m.DeselectAll(); }, "", std::nullopt},
        // Toggling.
        {"toggle, partly selected: the first listed becomes the focus", "AB", Toggle("CB"), "CAB", "AC"},
        {"toggle, partly selected, first listed held", "AB", Toggle("BC"), "BAC", "ABC"},
        {"toggle, all selected", "ABC", Toggle("CA"), "B", "AC"},
        {"toggle an empty list", "AB", Toggle(""), "AB", std::nullopt},
        {"toggle one held item", "AB", [](Manager& m, const Pool& p) { m.ToggleItem(p['A']); }, "B", "A"},
        {"toggle one item not held", "AB", [](Manager& m, const Pool& p) { m.ToggleItem(p['C']); }, "CAB", "AC"},
        // Focus.
        {"focus a selected item", "ABC", [](Manager& m, const Pool& p) { m.SetFocusItem(p['C']); }, "CAB", "AC"},
        {"focus the focus item", "ABC", [](Manager& m, const Pool& p) { m.SetFocusItem(p['A']); }, "ABC", std::nullopt},
        {"focus an unselected item", "AB", [](Manager& m, const Pool& p) { m.SetFocusItem(p['C']); }, "AB", std::nullopt},
        {"focus a null item", "AB", [](Manager& m, const Pool& p) { m.SetFocusItem(p['0']); }, "AB", std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the row's description to any failure in this pass of the loop, since all rows share
        // the same checks.
        SCOPED_TRACE(c.what);
        const ManagerPtr manager(new Manager);
        // Done before the recorder connects, so the signal for the starting selection is not
        // counted.
        manager->ReplaceSelection(pool.List(c.start), true);
        Recorder recorder(*manager);

        c.call(*manager, pool);

        EXPECT_EQ(Letters(manager->GetSelection()), c.selection);
        EXPECT_EQ(manager->GetSelectionCount(), std::string(c.selection).size());
        // Asks about all five items, not just those involved, so a lookup entry left behind by a
        // removal is found as well as a missing one.
        for (const auto& [name, item] : pool.All())
            EXPECT_EQ(manager->IsSelected(item), std::string(c.selection).find(name) != std::string::npos) << name;
        EXPECT_FALSE(manager->IsSelected(nullptr));
        if (!c.changed) {
            EXPECT_TRUE(recorder.signals.empty());
            continue;
        }
        // A failed ASSERT leaves the test here, so front() is never called on an empty list.
        ASSERT_EQ(recorder.signals.size(), 1u);
        const Recorder::Signal& signal = recorder.signals.front();
        // The unordered rows write their expected letters alphabetically, so sorting the report is
        // enough to compare them as sets.
        EXPECT_EQ(c.ordered ? signal.changed : Sorted(signal.changed), *c.changed);
        EXPECT_EQ(signal.selectionSeen, c.selection) << "a slot sees the new selection";
    }
}

TEST(SelectionManager, LaterChangesAfterCleanedAndPartialRemovals)
{
    // A repeat stored twice would survive its removal; the lookup and the order must stay in step.
    const Pool pool;
    const ManagerPtr manager(new Manager);
    manager->ReplaceSelection(pool.List("ABAC"), true);
    manager->DeselectItem(pool['A']);
    EXPECT_EQ(Letters(manager->GetSelection()), "BC");
    // Adding D,E to B,C puts D in front and E at the end, giving D,B,C,E. Removing B and E then
    // leaves D,C.
    manager->ReplaceSelection(pool.List("DE"), false);
    manager->DeselectItems(pool.List("BE"));
    EXPECT_EQ(Letters(manager->GetSelection()), "DC");
    // Both remaining items are listed, so this toggle removes them, whatever the order of the
    // list.
    manager->ToggleItems(pool.List("CD"));
    EXPECT_EQ(manager->GetSelectionCount(), 0u);
    EXPECT_FALSE(manager->IsSelected(pool['C']));
}

TEST(SelectionManager, GetFirstSelectedGivesTheFocusItem)
{
    const Pool pool;
    const ManagerPtr manager(new Manager);
    // Starts as an item that is not selected, so any write by the failing call would be noticed.
    ItemPtr out = pool['E'];
    EXPECT_FALSE(manager->GetFirstSelected(out));
    EXPECT_EQ(out, pool['E']) << "output untouched";

    manager->ReplaceSelection(pool.List("BA"), true);
    // Adding without replacing puts C in front of B,A, which makes it the focus item.
    manager->SelectItem(pool['C'], false);
    EXPECT_TRUE(manager->GetFirstSelected(out));
    EXPECT_EQ(out, pool['C']);
}

TEST(SelectionManager, NotificationsOffChangeWithoutSignal)
{
    const Pool pool;
    const ManagerPtr manager(new Manager);
    Recorder recorder(*manager);
    EXPECT_TRUE(manager->AreNotificationsEnabled());

    // The set still changes while the switch is off: A,B, then B, then nothing, then C.
    manager->SetNotificationsEnabled(false);
    manager->ReplaceSelection(pool.List("AB"), true);
    manager->ToggleItem(pool['A']);
    manager->DeselectAll();
    manager->SelectItem(pool['C'], false);
    EXPECT_EQ(Letters(manager->GetSelection()), "C");
    EXPECT_TRUE(recorder.signals.empty());

    manager->SetNotificationsEnabled(true);
    manager->ToggleItem(pool['C']);
    // Changes made while the switch was off are not sent later; the one signal is for the toggle
    // that came after.
    ASSERT_EQ(recorder.signals.size(), 1u);
    EXPECT_EQ(recorder.signals.front().changed, "C");
}

TEST(SelectionManager, SlotMayChangeTheSelectionAgain)
{
    // The slot's own change is applied and signalled before the outer call returns.
    const Pool pool;
    const ManagerPtr manager(new Manager);
    Recorder recorder(*manager);
    boost::signals2::scoped_connection follower = manager->mSelectionChangedSignal.connect(
        [&](const std::vector<ItemPtr>&) {
            // The test for B ends the recursion. Selecting B signals again and calls this slot a
            // second time, which then finds B selected and does nothing.
            if (manager->IsSelected(pool['A']) && !manager->IsSelected(pool['B']))
                manager->SelectItem(pool['B'], false);
        });

    manager->SelectItem(pool['A'], true);

    EXPECT_EQ(Letters(manager->GetSelection()), "BA");
    ASSERT_EQ(recorder.signals.size(), 2u);
    EXPECT_EQ(recorder.signals[0].changed, "A");
    // The recorder connected first, so it runs before the follower and sees the selection while it
    // still holds only A.
    EXPECT_EQ(recorder.signals[0].selectionSeen, "A");
    // B enters at the front and A loses the focus, so the nested signal reports both.
    EXPECT_EQ(Sorted(recorder.signals[1].changed), "AB");
}

TEST(SelectionManager, SlotMayDropTheLastReference)
{
    const Pool pool;
    ManagerPtr manager(new Manager);
    // The first slot clears the smart pointer, so the second slot and the call itself have to go
    // through a plain pointer.
    Manager* raw = manager.get();
    int calls = 0;
    raw->mSelectionChangedSignal.connect([&](const std::vector<ItemPtr>&) {
        ++calls;
        // Drops the last outside reference in the middle of the signal. The manager has to stay
        // alive by itself until the remaining slots have run.
        manager.reset();
    });
    // A later slot of the same change still finds the manager whole.
    raw->mSelectionChangedSignal.connect(
        [&](const std::vector<ItemPtr>&) { calls += static_cast<int>(raw->GetSelectionCount()); });
    raw->SelectItem(pool['A'], true);
    // One from the first slot, plus the selection count of one that the second slot reads.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(manager);
    // The items the manager held are released with it.
    EXPECT_EQ(pool['A']->RefCount(), 2);
}

} // namespace
