// Random sequences of post (plain, compound and mergeable), undo, redo, level changes and clearing,
// checked step by step against a plain model of a linear history.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "UndoFixtures.h"
#include "zvundo/ClearUndoStackAction.h"
#include "zvundo/MultiAction.h"
#include "zvundo/MultiUndoer.h"

using namespace undotest;

namespace {

// The model: the value after each entry, which entries are done, and an id per state reached.
struct Model {
    // Zero leaves the history unbounded. A positive limit caps the number of entries.
    int limit;
    // What is left when nothing is done. Trimming and clearing move it forward, so it need not
    // stay at the initial 0.
    int baseValue = 0, baseState = 0;
    // Parallel vectors. Entries from index done onwards are the undone ones a redo can still
    // reach.
    std::vector<int> values, states;
    size_t done = 0;
    // State 0 is the initial base, so ids start at 1. They are not reused, which tells two states
    // apart even when their values are equal.
    int nextState = 1;
    bool newestMayAbsorb = false; // the last change posted a mergeable action

    int Value() const { return done == 0 ? baseValue : values[done - 1]; }
    int State() const { return done == 0 ? baseState : states[done - 1]; }
    void Post(int value, bool mergeable)
    {
        // Back() is valid here: the flag is set by a post, which leaves at least one entry, and
        // Clear() resets it.
        if (mergeable && newestMayAbsorb && done == values.size()) {
            values.back() = value; // one entry, a new state
            states.back() = nextState++;
            return;
        }
        newestMayAbsorb = mergeable;
        // Posting drops the redo entries: {5, 8, 9} with one done becomes {5, 4} after posting 4.
        values.resize(done);
        states.resize(done);
        values.push_back(value);
        states.push_back(nextState++);
        ++done;
        // The oldest entry becomes the base. With limit 1, {5} plus 8 gives base 5 and {8}, with
        // done back at 1.
        if (limit > 0 && values.size() > static_cast<size_t>(limit)) {
            baseValue = values.front();
            baseState = states.front();
            values.erase(values.begin());
            states.erase(states.begin());
            --done;
        }
    }
    void Clear()
    {
        newestMayAbsorb = false;
        // Take the base before emptying the vectors, as Value() and State() read them and done.
        baseValue = Value();
        baseState = State();
        values.clear();
        states.clear();
        done = 0;
    }
};

// Applies one operation per step to both the undoer and the model, then compares them. The raw
// mt19937 output is reduced with %, not a distribution, so a seed repeats the same run on any
// platform.
void RunRandomHistory(unsigned seed, int limit)
{
    SCOPED_TRACE("seed " + std::to_string(seed) + ", limit " + std::to_string(limit));
    std::mt19937 rng(seed);
    ThingPtr thing(new Thing);
    boost::intrusive_ptr<zvundo::MultiUndoer> undoer(new zvundo::MultiUndoer(limit));
    Model model;
    model.limit = limit;
    // Serial numbers and model states must match one to one.
    std::map<int, int> stateOfSerial, serialOfState;
    // A failed ASSERT leaves just this lambda, so the loop has to look for fatal failures itself.
    auto check = [&](int step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(thing->value, model.Value());
        ASSERT_EQ(undoer->size(), model.values.size());
        // The level counts undone entries: five entries with three done is level 2, and 0 is the
        // newest state.
        ASSERT_EQ(undoer->GetLevel(), model.values.size() - model.done);
        ASSERT_EQ(undoer->CouldUndoAction() != nullptr, model.done > 0);
        ASSERT_EQ(undoer->CouldRedoAction() != nullptr, model.done < model.values.size());
        ASSERT_EQ(static_cast<size_t>(std::distance(undoer->rbegin(), undoer->rend())), model.done);
        const int serial = undoer->GetCurSerialNumber();
        ASSERT_NE(serial, 0);
        // emplace keeps an existing pair, so a revisited state is compared with its first pairing.
        // One map catches a reused serial number, the other a changed one.
        auto [s, newSerial] = stateOfSerial.emplace(serial, model.State());
        ASSERT_EQ(s->second, model.State()) << "a serial number came back for another state";
        auto [t, newState] = serialOfState.emplace(model.State(), serial);
        ASSERT_EQ(t->second, serial) << "a state came back with another serial number";
    };
    check(-1);
    for (int step = 0; step < 400; ++step) {
        const int op = static_cast<int>(rng() % 100);
        if (op < 40) {
            // 1 to 1000, so a posted value differs from the initial 0 and from the negative middle
            // step of a compound.
            const int value = static_cast<int>(rng() % 1000) + 1;
            const unsigned kind = rng() % 4;
            if (kind == 0) {
                // A compound of two steps ending at the value.
                boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(u"Two"));
                // The middle value exposes a wrong undo order. From 3 to 7 the steps remember 3
                // and -7; undone first to last, they would leave -7 instead of 3.
                multi->AddAction(new SetValueAction(thing, -value));
                multi->AddAction(new SetValueAction(thing, value));
                undoer->PostAction(multi);
            } else {
                // Mergeable ones carry no restorers, so consecutive posts of them merge.
                undoer->PostAction(new SetValueAction(thing, value, {}, kind == 1));
            }
            model.Post(value, kind == 1);
        } else if (op < 65) {
            EXPECT_EQ(undoer->Undo(), model.done > 0);
            if (model.done > 0) {
                --model.done;
                // Moving in the history ends merging, even if a redo then brings back the newest
                // entry.
                model.newestMayAbsorb = false;
            }
        } else if (op < 90) {
            const bool can = model.done < model.values.size();
            EXPECT_EQ(undoer->Redo(), can);
            if (can) {
                ++model.done;
                model.newestMayAbsorb = false;
            }
        } else if (op < 98) {
            // With three entries this gives -1 to 3, so -1 is the one level out of range.
            const int level = static_cast<int>(rng() % (model.values.size() + 2)) - 1;
            const bool inRange = level >= 0 && static_cast<size_t>(level) <= model.values.size();
            EXPECT_EQ(undoer->GotoLevel(level), inRange);
            if (inRange) {
                const size_t target = model.values.size() - static_cast<size_t>(level);
                // Going to the current level is no move, so the newest entry may still absorb the
                // next post.
                if (target != model.done)
                    model.newestMayAbsorb = false;
                model.done = target;
            }
        } else {
            undoer->PostAction(new zvundo::ClearUndoStackAction);
            model.Clear();
        }
        check(step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace

// 400 steps cannot fill a limit of 1000, so that one must act like the unlimited 0, while 1 and 5
// force trimming.
TEST(MultiUndoerProperty, RandomHistoriesMatchTheModel)
{
    for (unsigned seed = 1; seed <= 40; ++seed)
        for (int limit : {0, 1, 5, 1000})
            RunRandomHistory(seed, limit);
}
