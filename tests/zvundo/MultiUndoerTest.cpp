/*
 * Tests the undo history as its callers use it: actions are posted, which performs them, and then
 * undone, redone or reached by level. Checks read the thing's value and journal together with the
 * history's size, level and serial number, so a change that moves one without the others is
 * caught. Later tests cover restorers, hooks, failures, nested changes, merging and calls from a
 * second thread. Where order matters, the undoer, hooks and restorers write to a shared journal,
 * which is cleared between phases.
 */
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "UndoFixtures.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/threads/Threads.h"
#include "zvundo/ClearUndoStackAction.h"
#include "zvundo/MultiAction.h"
#include "zvundo/MultiUndoer.h"

using namespace undotest;
using zvundo::ActionPtr;
using zvundo::MultiAction;
using zvundo::MultiUndoer;

namespace {

/// An undoer that journals its two protected notifications.
class JournalingUndoer : public MultiUndoer {
public:
    // The journal is held by reference and must outlive the undoer. Sharing it with RecordingHooks
    // puts hooks and notifications into one sequence.
    JournalingUndoer(int levels, std::vector<std::string>& journal) : MultiUndoer(levels), journal_(journal) {}

protected:
    void OnItemsChanged() override { journal_.push_back("itemsChanged"); }
    void OnJustBeforePost(ActionPtr a) override
    {
        journal_.push_back("justBeforePost:" + zvcore::UTF16to8(a->GetActionString()));
    }

private:
    std::vector<std::string>& journal_;
};

class MultiUndoerTest : public ::testing::Test {
protected:
    ThingPtr thing{new Thing};
    // A limit of 100 is more than the tests using this member ever post, so no entry drops out
    // unnoticed; the limit has its own test.
    boost::intrusive_ptr<MultiUndoer> undoer{new MultiUndoer(100)};

    // Building the action leaves the thing alone; the value changes only once the action is posted
    // or redone.
    ActionPtr Set(int value, std::string tag = {}) { return new SetValueAction(thing, value, std::move(tag)); }
    std::vector<std::string> NewestFirst() const
    {
        std::vector<std::string> names;
        // Reverse iteration starts at the newest entry in force, so undone entries do not appear
        // in the result.
        for (auto it = undoer->rbegin(); it != undoer->rend(); ++it)
            names.push_back(zvcore::UTF16to8((*it)->GetActionString()));
        return names;
    }
};

} // namespace

// The rows share one history and one thing, so each row starts from the state the row before it
// left; inserting or moving a row changes what the later ones must expect.
TEST_F(MultiUndoerTest, PostUndoRedoTable)
{
    enum Op { Post, Undo, Redo, Goto, Clear };
    struct Step {
        Op op;
        int arg; // value posted, or level to go to
        bool result;
        // The level counts undone entries: 0 is the newest state, and a level equal to size means
        // everything is undone. With three entries the accepted levels are therefore 0 to 3.
        int value, size, level;
        bool canUndo, canRedo;
    };
    // Posting 1, 2 and 3 and undoing twice gives level 2 and value 1, and the redo returns to
    // level 1 and value 2. Posting 7 then discards the entry for 3, so the size is 2 + 1 = 3 again
    // and the level is 0.
    const Step steps[] = {
        {Undo, 0, false, 0, 0, 0, false, false},  // nothing to undo on an empty history
        {Redo, 0, false, 0, 0, 0, false, false},  // nor to redo
        {Post, 1, true, 1, 1, 0, true, false},    // posting performs at once
        {Post, 2, true, 2, 2, 0, true, false},
        {Post, 3, true, 3, 3, 0, true, false},
        {Undo, 0, true, 2, 3, 1, true, true},     // the first two stay in force
        {Undo, 0, true, 1, 3, 2, true, true},
        {Redo, 0, true, 2, 3, 1, true, true},
        {Post, 7, true, 7, 3, 0, true, false},    // posting drops the undone entry
        {Redo, 0, false, 7, 3, 0, true, false},
        {Goto, 3, true, 0, 3, 3, false, true},    // all undone
        {Goto, 4, false, 0, 3, 3, false, true},   // out of range: nothing happens
        {Goto, -1, false, 0, 3, 3, false, true},
        {Goto, 1, true, 2, 3, 1, true, true},
        {Goto, 0, true, 7, 3, 0, true, false},
        {Undo, 0, true, 2, 3, 1, true, true},
        {Clear, 0, true, 2, 0, 0, false, false},  // clearing after an undo leaves nothing either way
        {Undo, 0, false, 2, 0, 0, false, false},
        {Post, 5, true, 5, 1, 0, true, false},
    };
    int row = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("row " + std::to_string(row++));
        bool result = false;
        switch (s.op) {
        case Post: result = undoer->PostAction(Set(s.arg)); break;
        case Undo: result = undoer->Undo(); break;
        case Redo: result = undoer->Redo(); break;
        case Goto: result = undoer->GotoLevel(s.arg); break;
        // Clearing goes through PostAction like other actions and reports true, yet leaves no
        // entry of its own: the size falls to 0 while the value stays at 2.
        case Clear: result = undoer->PostAction(new zvundo::ClearUndoStackAction); break;
        }
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(thing->value, s.value);
        EXPECT_EQ(undoer->size(), static_cast<size_t>(s.size));
        EXPECT_EQ(undoer->GetLevel(), static_cast<size_t>(s.level));
        EXPECT_EQ(undoer->CouldUndoAction() != nullptr, s.canUndo);
        EXPECT_EQ(undoer->CouldRedoAction() != nullptr, s.canRedo);
    }
}

TEST_F(MultiUndoerTest, RefusesNullAndDoneActions)
{
    EXPECT_FALSE(undoer->PostAction(nullptr));
    ActionPtr applied = Set(4);
    applied->Redo(); // a change made without history
    // An action that is already done would do nothing when performed again, so the history refuses
    // it.
    EXPECT_FALSE(undoer->PostAction(applied));
    ActionPtr posted = Set(5);
    ASSERT_TRUE(undoer->PostAction(posted));
    // The same object is done after its first posting, so it cannot take up two places in the
    // history.
    EXPECT_FALSE(undoer->PostAction(posted));
    EXPECT_EQ(undoer->size(), 1u);
    EXPECT_EQ(thing->value, 5);
}

TEST_F(MultiUndoerTest, SerialNumbersIdentifyStates)
{
    const int empty = undoer->GetCurSerialNumber();
    EXPECT_NE(empty, 0) << "0 is left to callers as 'no serial number'";
    undoer->PostAction(Set(1));
    const int one = undoer->GetCurSerialNumber();
    undoer->PostAction(Set(2));
    const int saved = undoer->GetCurSerialNumber(); // a save point
    EXPECT_NE(one, empty);
    EXPECT_NE(saved, one);

    undoer->Undo();
    EXPECT_EQ(undoer->GetCurSerialNumber(), one);
    undoer->Undo();
    EXPECT_EQ(undoer->GetCurSerialNumber(), empty);
    undoer->Redo();
    undoer->Redo();
    EXPECT_EQ(undoer->GetCurSerialNumber(), saved) << "the save point is recognised again";
    // Jumping over several levels must reach the same numbers as stepping through them one at a
    // time.
    undoer->GotoLevel(2);
    undoer->GotoLevel(0);
    EXPECT_EQ(undoer->GetCurSerialNumber(), saved);

    // A new branch reaches a new state, never the saved one.
    undoer->Undo();
    undoer->PostAction(Set(2));
    // The value equals the one at the save point, but the number must differ: serial numbers
    // follow the branch of the history, not the content of the document.
    EXPECT_EQ(thing->value, 2);
    EXPECT_NE(undoer->GetCurSerialNumber(), saved);
    EXPECT_NE(undoer->GetCurSerialNumber(), one);
    EXPECT_NE(undoer->GetCurSerialNumber(), empty);

    // Clearing the history changes nothing in the document, so the state keeps its number.
    const int beforeClear = undoer->GetCurSerialNumber();
    undoer->PostAction(new zvundo::ClearUndoStackAction);
    EXPECT_EQ(undoer->GetCurSerialNumber(), beforeClear);
}

TEST_F(MultiUndoerTest, ActionThatCannotBeUndoneEmptiesTheHistory)
{
    class Irreversible : public zvundo::Action {
    public:
        explicit Irreversible(ThingPtr t) : Action(false, false, u"Flatten"), thing_(std::move(t)) {}

    protected:
        void RedoSelf() override { thing_->value = 100; }
        void UndoSelf() override {}

    private:
        ThingPtr thing_;
    };
    undoer->PostAction(Set(1));
    const int before = undoer->GetCurSerialNumber();
    // The action is performed and reported as posted, but the earlier entry goes too: undoing it
    // across a change that cannot be reversed would not restore its old state.
    EXPECT_TRUE(undoer->PostAction(new Irreversible(thing)));
    EXPECT_EQ(thing->value, 100);
    EXPECT_TRUE(undoer->empty());
    EXPECT_FALSE(undoer->CouldUndoAction());
    EXPECT_NE(undoer->GetCurSerialNumber(), before) << "the document changed";
}

TEST_F(MultiUndoerTest, LevelLimitDropsTheOldestAndKeepsSerialNumbersMeaningful)
{
    boost::intrusive_ptr<MultiUndoer> limited(new MultiUndoer(3));
    const int initial = limited->GetCurSerialNumber();
    std::vector<int> serials;
    // After this loop serials[i] is the number of the state with value i + 1, so serials[1]
    // belongs to value 2 and serials[4] to value 5.
    for (int v = 1; v <= 5; ++v) {
        limited->PostAction(new SetValueAction(thing, v));
        serials.push_back(limited->GetCurSerialNumber());
    }
    EXPECT_EQ(limited->size(), 3u);
    // Level 3 undoes the three remaining entries, 5, 4 and 3, which leaves the value at 2.
    EXPECT_EQ(limited->GotoLevel(3), true);
    EXPECT_EQ(thing->value, 2) << "the oldest entries (1 and 2) were dropped; 2 stays in force";
    EXPECT_EQ(limited->GetCurSerialNumber(), serials[1]) << "the state after the dropped entry keeps its number";
    EXPECT_NE(limited->GetCurSerialNumber(), initial);
    EXPECT_FALSE(limited->Undo());
    limited->GotoLevel(0);
    EXPECT_EQ(limited->GetCurSerialNumber(), serials[4]);

    // Below 1 means no limit.
    boost::intrusive_ptr<MultiUndoer> unlimited(new MultiUndoer(0));
    for (int v = 1; v <= 50; ++v)
        unlimited->PostAction(new SetValueAction(thing, v));
    EXPECT_EQ(unlimited->size(), 50u);
}

TEST_F(MultiUndoerTest, IterationShowsEveryEntryOldestFirstAndTheOnesInEffectNewestFirst)
{
    EXPECT_TRUE(undoer->rbegin() == undoer->rend());
    for (int v = 1; v <= 3; ++v) {
        ActionPtr a = Set(v);
        a->SetActionString(u"a" + zvcore::UTF8to16(std::to_string(v)));
        undoer->PostAction(a);
    }
    EXPECT_EQ(NewestFirst(), (std::vector<std::string>{"a3", "a2", "a1"}));
    undoer->Undo();
    EXPECT_EQ(NewestFirst(), (std::vector<std::string>{"a2", "a1"})) << "*rbegin() made the current state";

    std::vector<std::pair<std::string, bool>> all;
    // Forward iteration also visits undone entries, so the done flag is needed to tell a3 from the
    // two in force.
    for (auto it = undoer->begin(); it != undoer->end(); ++it)
        all.emplace_back(zvcore::UTF16to8((*it)->GetActionString()), (*it)->IsDone());
    EXPECT_EQ(all, (std::vector<std::pair<std::string, bool>>{{"a1", true}, {"a2", true}, {"a3", false}}));

    (*undoer->begin())->SetActionString(u"Open"); // renaming the first entry
    // The helper lists newest first, so the first entry of the history is at the back.
    EXPECT_EQ(NewestFirst().back(), "Open");
}

TEST_F(MultiUndoerTest, RestorersRunAfterUndoAndRedoButNotOnTheFirstPerforming)
{
    std::vector<std::string>& journal = thing->journal;
    ActionPtr a = Set(1, "a");
    a->SetBeforeRestorer(new NumberRestorer(journal, 10));
    a->SetAfterRestorer(new NumberRestorer(journal, 11));
    undoer->PostAction(a);
    undoer->Undo();
    undoer->Redo();
    // The first "redo a" has no restore line after it, because posting performs the action without
    // running a restorer. Undo runs the before-restorer (10) and redo the after-restorer (11), in
    // both cases once the value has changed.
    EXPECT_EQ(journal, (std::vector<std::string>{"redo a", "undo a", "restore 10", "redo a", "restore 11"}));

    // The after-restorer may come after posting.
    ActionPtr b = Set(2, "b");
    undoer->PostAction(b);
    // The restorer is set after posting and still runs, so it is looked up at the time of the
    // redo. With no before-restorer on b, the undo adds no restore line.
    b->SetAfterRestorer(new NumberRestorer(journal, 21));
    journal.clear();
    undoer->Undo();
    undoer->Redo();
    EXPECT_EQ(journal, (std::vector<std::string>{"undo b", "redo b", "restore 21"}));
}

TEST_F(MultiUndoerTest, DeepRestoreRunsTheRestorersOfChildren)
{
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "shallow");
        boost::intrusive_ptr<MultiUndoer> u(new MultiUndoer(10));
        u->SetDeepRestoreState(deep);
        EXPECT_EQ(u->GetDeepRestoreState(), deep);
        std::vector<std::string>& journal = thing->journal;
        // Both rounds write to the same thing, so the journal must be emptied before the second
        // one.
        journal.clear();
        ActionPtr child = Set(1, "child");
        child->SetBeforeRestorer(new NumberRestorer(journal, 1));
        child->SetAfterRestorer(new NumberRestorer(journal, 2));
        boost::intrusive_ptr<MultiAction> multi(new MultiAction(u"M"));
        multi->AddAction(child);
        multi->SetBeforeRestorer(new NumberRestorer(journal, 3));
        multi->SetAfterRestorer(new NumberRestorer(journal, 4));
        u->PostAction(multi);
        u->Undo();
        u->Redo();
        // In deep mode the child's restorer runs before the compound's in both directions: 1 then
        // 3 on undo, 2 then 4 on redo. In shallow mode only 3 and 4 run.
        if (deep)
            EXPECT_EQ(journal, (std::vector<std::string>{"redo child", "undo child", "restore 1", "restore 3",
                                                         "redo child", "restore 2", "restore 4"}));
        else
            EXPECT_EQ(journal, (std::vector<std::string>{"redo child", "undo child", "restore 3", "redo child",
                                                         "restore 4"}));
    }
}

TEST_F(MultiUndoerTest, HooksAndNotificationsInOrder)
{
    std::vector<std::string> journal;
    RecordingHooks hooks(journal);
    boost::intrusive_ptr<JournalingUndoer> u(new JournalingUndoer(10, journal));
    // The undoer gets a plain pointer to a local object. The hooks are declared before the undoer
    // and are therefore destroyed after it.
    u->SetHooks(&hooks);
    EXPECT_EQ(u->GetHooks(), &hooks);

    ActionPtr a = Set(1);
    a->SetActionString(u"a");
    u->PostAction(a);
    // The post notifications enclose those of the redo, since posting performs the action. The
    // change notification comes last, when the entry is already in place.
    EXPECT_EQ(journal, (std::vector<std::string>{"justBeforePost:a", "beforePost:a", "beforeRedo:a", "afterRedo:a",
                                                 "afterPost:a", "itemsChanged"}));
    journal.clear();
    u->Undo();
    u->Redo();
    EXPECT_EQ(journal, (std::vector<std::string>{"beforeUndo:a", "afterUndo:a", "itemsChanged", "beforeRedo:a",
                                                 "afterRedo:a", "itemsChanged"}));

    ActionPtr b = Set(2);
    b->SetActionString(u"b");
    u->PostAction(b);
    journal.clear();
    // Going from level 0 to 2 undoes b and then a, with a pair of hook calls for each but a single
    // change notification at the end.
    u->GotoLevel(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"beforeUndo:b", "afterUndo:b", "beforeUndo:a", "afterUndo:a",
                                                 "itemsChanged"}))
        << "a level change is one change of the history";
    journal.clear();
    u->GotoLevel(2);
    EXPECT_TRUE(journal.empty()) << "standing at the level already changes nothing";

    u->SetHooks(nullptr);
    journal.clear();
    u->Redo();
    // Without hooks the undoer's own notification still arrives, so it does not depend on them.
    EXPECT_EQ(journal, (std::vector<std::string>{"itemsChanged"}));
}

TEST_F(MultiUndoerTest, HookSeesTheStateBeforeTheActionIsUndone)
{
    class Probe : public RecordingHooks {
    public:
        Probe(std::vector<std::string>& j, Thing& t) : RecordingHooks(j), thing(t) {}
        void OnBeforeUndoAction(ActionPtr) override { seen.push_back(thing.value); }
        void OnBeforeRedoAction(ActionPtr) override { seen.push_back(thing.value); }
        Thing& thing;
        std::vector<int> seen;
    };
    std::vector<std::string> journal;
    Probe probe(journal, *thing);
    undoer->SetHooks(&probe);
    undoer->PostAction(Set(5));
    undoer->Undo();
    undoer->Redo();
    // The three values are read before the posting performs (0), before the undo (5) and before
    // the redo (0). A hook called too late would see 5, 0, 5.
    EXPECT_EQ(probe.seen, (std::vector<int>{0, 5, 0}));
}

TEST_F(MultiUndoerTest, FailuresLeaveTheHistoryConsistentAndStillNotify)
{
    std::vector<std::string> journal;
    boost::intrusive_ptr<JournalingUndoer> u(new JournalingUndoer(10, journal));
    boost::intrusive_ptr<SetValueAction> bad(new SetValueAction(thing, 9));
    bad->failRedo = true;
    // The exception reaches the caller, and the failed action is not kept as an entry.
    EXPECT_THROW(u->PostAction(bad), std::runtime_error);
    EXPECT_TRUE(u->empty());
    EXPECT_EQ(journal.back(), "itemsChanged") << "the owner sees the change end";

    boost::intrusive_ptr<SetValueAction> good(new SetValueAction(thing, 1));
    u->PostAction(good);
    const int serial = u->GetCurSerialNumber();
    good->failUndo = true;
    EXPECT_THROW(u->Undo(), std::runtime_error);
    // A failed undo moves neither the level nor the serial number, so the same entry can be tried
    // again once the cause is gone.
    EXPECT_EQ(u->GetLevel(), 0u);
    EXPECT_EQ(u->GetCurSerialNumber(), serial);
    EXPECT_EQ(thing->value, 1);
    good->failUndo = false;
    EXPECT_TRUE(u->Undo());
    EXPECT_EQ(thing->value, 0);
}

TEST_F(MultiUndoerTest, ChangingTheHistoryFromInsideAChangeIsRefused)
{
    class Reentrant : public zvundo::Action {
    public:
        explicit Reentrant(MultiUndoer& u) : Action(true, false, u"R"), undoer(u) {}
        MultiUndoer& undoer;

    protected:
        // Calls back into the undoer while PostAction is still performing this very action.
        void RedoSelf() override { undoer.Undo(); }
        void UndoSelf() override {}
    };
    undoer->PostAction(Set(1));
    // The error from the inner Undo passes out through the outer PostAction. Size 1 and value 1
    // show that the nested call undid nothing and that the failed action was not recorded.
    EXPECT_THROW(undoer->PostAction(new Reentrant(*undoer)), std::logic_error);
    EXPECT_EQ(undoer->size(), 1u);
    EXPECT_EQ(thing->value, 1);
    EXPECT_TRUE(undoer->PostAction(Set(2))) << "the history works on afterwards";
}

TEST_F(MultiUndoerTest, EntriesNoLongerViableAreNotOffered)
{
    boost::intrusive_ptr<SetValueAction> a(new SetValueAction(thing, 1));
    undoer->PostAction(a);
    undoer->PostAction(Set(2));
    // Only the older entry stops being viable, so the first Undo, which concerns the newer one,
    // still succeeds.
    a->viable = false;
    EXPECT_TRUE(undoer->Undo());
    EXPECT_FALSE(undoer->CouldUndoAction());
    EXPECT_FALSE(undoer->Undo());
    // Level 2 could only be reached by undoing the entry that is no longer viable, so the call
    // reports false and the level stays at 1.
    EXPECT_EQ(undoer->GotoLevel(2), false);
    EXPECT_EQ(undoer->GetLevel(), 1u);
    EXPECT_EQ(thing->value, 1);
}

// Merging of consecutive mergeable actions.

namespace {

// What the second action is, beside the first.
enum Second { kSameClass, kOtherClass, kOtherThing, kBothSilent };

// One row of the merge table. The first two rows merge; the others spoil a condition for merging,
// so a wrong result points to the rule that broke.
struct MergeCase {
    const char* what;
    bool firstMergeable, secondMergeable;
    Second second;
    bool sameType;
    int afterOfFirst, beforeOfSecond; // restorer numbers; 0: none, -1: a restorer of another class
    // Posts and undoes an extra action between the two. The first action is then the newest in
    // force again, yet the second must not merge with it.
    bool undoBetween;
    bool merges;
};

} // namespace

TEST_F(MultiUndoerTest, MergesConsecutiveMergeableActionsOfEqualState)
{
    const MergeCase cases[] = {
        {"equal states", true, true, kSameClass, true, 5, 5, false, true},
        {"no restorers", true, true, kSameClass, true, 0, 0, false, true},
        {"different states", true, true, kSameClass, true, 5, 6, false, false},
        {"one restorer missing", true, true, kSameClass, true, 5, 0, false, false},
        {"restorers of different classes", true, true, kSameClass, true, 5, -1, false, false},
        {"first not mergeable", false, true, kSameClass, true, 5, 5, false, false},
        {"second not mergeable", true, false, kSameClass, true, 5, 5, false, false},
        {"different classes", true, true, kOtherClass, true, 5, 5, false, false},
        {"different types", true, true, kSameClass, false, 5, 5, false, false},
        {"an undo in between", true, true, kSameClass, true, 5, 5, true, false},
        {"another object, all else equal", true, true, kOtherThing, true, 5, 5, false, false},
        {"another object, no restorers", true, true, kOtherThing, true, 0, 0, false, false},
        {"a class that does not say it merges", true, true, kBothSilent, true, 5, 5, false, false},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ThingPtr t(new Thing);
        std::vector<std::string>& journal = t->journal;
        boost::intrusive_ptr<MultiUndoer> u(new MultiUndoer(10));
        // The base entry gives undo a known value to return to, 1, and makes the sizes differ:
        // base plus a merged entry is 2, base plus two entries is 3.
        u->PostAction(new SetValueAction(t, 1, "base"));
        auto restorer = [&](int n) -> zvundo::StateRestorerPtr {
            if (n == 0)
                return nullptr;
            if (n < 0)
                return new StrictRestorer;
            return new NumberRestorer(journal, n);
        };
        ThingPtr other(new Thing);
        // For kBothSilent the first action must be silent as well; otherwise the differing classes
        // alone would prevent the merge and the row would prove nothing new.
        ActionPtr first = c.second == kBothSilent ? ActionPtr(new SilentValueAction(t, 10, "first", c.firstMergeable))
                                                  : ActionPtr(new SetValueAction(t, 10, "first", c.firstMergeable));
        first->SetActionType(u"A;Knob");
        first->SetBeforeRestorer(restorer(1));
        first->SetAfterRestorer(restorer(c.afterOfFirst));
        const int serialBeforeFirst = u->GetCurSerialNumber();
        u->PostAction(first);
        if (c.undoBetween) {
            u->PostAction(new SetValueAction(t, 2, "extra"));
            u->Undo();
        }
        ActionPtr second;
        switch (c.second) {
        case kSameClass: second = new SetValueAction(t, 20, "second", c.secondMergeable); break;
        case kOtherClass: second = new OtherValueAction(t, 20, "second", c.secondMergeable); break;
        case kOtherThing: second = new SetValueAction(other, 20, "second", c.secondMergeable); break;
        case kBothSilent: second = new SilentValueAction(t, 20, "second", c.secondMergeable); break;
        }
        second->SetActionType(c.sameType ? u"A;Knob" : u"A;Other");
        second->SetBeforeRestorer(restorer(c.beforeOfSecond));
        second->SetAfterRestorer(restorer(9));
        const int serialBefore = u->GetCurSerialNumber();
        u->PostAction(second);
        EXPECT_NE(u->GetCurSerialNumber(), serialBefore);
        // In the kOtherThing rows the second action writes to the other object, so that is where
        // 20 must be found.
        EXPECT_EQ((c.second == kOtherThing ? other : t)->value, 20);
        EXPECT_EQ(u->size(), c.merges ? 2u : 3u);
        EXPECT_EQ(*u->rbegin(), second) << "the newest action stands for the entry";

        journal.clear();
        u->Undo();
        if (c.merges) {
            EXPECT_EQ(t->value, 1) << "one undo reverses both";
            // Undo works backwards through both actions and runs only the first one's
            // before-restorer. The restorers where the two meet do not run, as that state is no
            // longer a stop.
            EXPECT_EQ(journal, (std::vector<std::string>{"undo second", "undo first", "restore 1"}));
            EXPECT_EQ(u->GetCurSerialNumber(), serialBeforeFirst);
            journal.clear();
            u->Redo();
            // Redo keeps the original order and ends with the second action's after-restorer,
            // number 9.
            EXPECT_EQ(journal, (std::vector<std::string>{"redo first", "redo second", "restore 9"}));
            EXPECT_EQ(t->value, 20);
        } else {
            EXPECT_EQ(t->value, 10);
            // Only the second action is undone, so the first one's value, 10, and the serial
            // number from before the second posting come back.
            EXPECT_EQ(u->GetCurSerialNumber(), serialBefore);
        }
    }
}

// Both actions are of one class and mergeable, so only the restorers stand in the way. The counter
// shows that the first one was not asked, and an exception from the posting would fail the test.
TEST_F(MultiUndoerTest, RestorersOfDifferentClassesAreNeverAskedToMerge)
{
    boost::intrusive_ptr<NumberRestorer> after(new NumberRestorer(thing->journal, 1));
    ActionPtr first(new SetValueAction(thing, 1, "a", true));
    first->SetAfterRestorer(after);
    undoer->PostAction(first);
    ActionPtr second(new SetValueAction(thing, 2, "b", true));
    second->SetBeforeRestorer(new StrictRestorer);
    EXPECT_NO_THROW(undoer->PostAction(second));
    EXPECT_EQ(after->mergeQuestions, 0);
    EXPECT_EQ(undoer->size(), 2u);
}

TEST_F(MultiUndoerTest, ChangesFromAnotherThreadAreRefusedAndReported)
{
    // The test's own thread has to be known as the main thread before a worker can be told apart
    // from it.
    zvcore::threads::RegisterMainThread();
    ASSERT_TRUE(undoer->PostAction(Set(1, "a")));
    ASSERT_TRUE(undoer->PostAction(Set(2, "b")));
    // At level 1 of 2 there is something to undo and to redo, and level 2 is in range, so a
    // refusal cannot come from an empty direction or a bad level.
    ASSERT_TRUE(undoer->Undo()); // one entry to undo, one to redo
    const std::vector<std::string> journalBefore = thing->journal;
    const int serialBefore = undoer->GetCurSerialNumber();

    struct Change {
        const char* what;
        std::function<bool()> run;
    } changes[] = {
        {"post", [&] { return undoer->PostAction(Set(3, "c")); }},
        {"undo", [&] { return undoer->Undo(); }},
        {"redo", [&] { return undoer->Redo(); }},
        {"go to a level", [&] { return undoer->GotoLevel(2); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The count runs on across the process, so only the difference is checked: one refused
        // call adds exactly one failed check.
        const uint64_t failedBefore = zvcore::debug::FailedCheckCount();
        // Starting from true makes the later check fail if the worker never stores a result.
        bool result = true;
        std::thread worker([&] { result = change.run(); });
        // Joining comes before result and the history are read, so the two threads do not touch
        // them at the same time.
        worker.join();
        EXPECT_FALSE(result);
        EXPECT_EQ(zvcore::debug::FailedCheckCount(), failedBefore + 1);
        EXPECT_EQ(thing->journal, journalBefore) << "nothing was done or undone";
        EXPECT_EQ(undoer->GetCurSerialNumber(), serialBefore);
        EXPECT_EQ(undoer->GetLevel(), 1u);
        EXPECT_EQ(undoer->size(), 2u);
    }
}
