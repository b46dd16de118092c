// Posting, undoing and redoing many small actions: time per action and heap bytes per kept action
// should stay flat as the history grows (both grow linearly with the number of actions). Figures
// for 1,000 to 100,000 actions; the same work done as one history of 100,000 actions and as a
// hundred histories of 1,000, alternated: the long history may take at most 2x the time (it
// outgrows the processor's caches, a short one does not; a cost per action that grew with the
// history would show as far more). With --tiny the histories are 1,000 and a hundred of 10.
//
// Ends with one RESULT line per goal (hvbench::Finish): undo_history_100k_vs_1k_per_action.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include "common/BenchCommon.h"
#include "zvundo/MultiUndoer.h"

namespace {

struct Counter : zvcore::utility::RefCountedObject {
    int value = 0;
};

class AddAction : public zvundo::Action {
public:
    explicit AddAction(boost::intrusive_ptr<Counter> counter) : Action(true, false, u"Add"), counter_(std::move(counter)) {}

protected:
    void RedoSelf() override { ++counter_->value; }
    void UndoSelf() override { --counter_->value; }

private:
    boost::intrusive_ptr<Counter> counter_;
};

size_t HeapInUse() { return mallinfo2().uordblks; }

const hvbench::Goal kFlatGoal = hvbench::AtMost(2.0);

// Posts n actions, undoes all of them, redoes all of them, and drops the history.
void OneHistory(int n, int levels)
{
    boost::intrusive_ptr<Counter> counter(new Counter);
    boost::intrusive_ptr<zvundo::MultiUndoer> undoer(new zvundo::MultiUndoer(levels));
    for (int i = 0; i < n; ++i)
        undoer->PostAction(new AddAction(counter));
    while (undoer->Undo()) {
    }
    while (undoer->Redo()) {
    }
    benchmark::DoNotOptimize(counter->value);
}

void LongVsShortHistories(benchmark::State& state)
{
    const int longer = hvbench::Size(100000, 1000);
    const int shorter = longer / 100;
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { OneHistory(longer, 0); },
                  [&] {
                      for (int i = 0; i < 100; ++i)
                          OneHistory(shorter, 0);
                  });
    hvbench::Judge(state, pairs, "undo_history_100k_vs_1k_per_action", kFlatGoal);
}

// Posts n actions, undoes all of them, redoes all of them.
void PostUndoRedo(benchmark::State& state, int levels)
{
    const auto n = static_cast<int>(state.range(0));
    double bytesPerAction = 0;
    for (auto _ : state) {
        boost::intrusive_ptr<Counter> counter(new Counter);
        const size_t heapBefore = HeapInUse();
        boost::intrusive_ptr<zvundo::MultiUndoer> undoer(new zvundo::MultiUndoer(levels));
        for (int i = 0; i < n; ++i)
            undoer->PostAction(new AddAction(counter));
        bytesPerAction = static_cast<double>(HeapInUse() - heapBefore) / static_cast<double>(undoer->size());
        while (undoer->Undo()) {
        }
        while (undoer->Redo()) {
        }
        benchmark::DoNotOptimize(counter->value);
        state.PauseTiming();
        undoer.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes_per_kept_action"] = bytesPerAction;
}

void BM_PostUndoRedo_Unlimited(benchmark::State& state) { PostUndoRedo(state, 0); }
// The level limit documents use: the history stays at 1000 entries, the oldest dropped.
void BM_PostUndoRedo_Limit1000(benchmark::State& state) { PostUndoRedo(state, 1000); }

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("undo_history_100k_vs_1k_per_action", kFlatGoal);
    for (auto* b : {benchmark::RegisterBenchmark("BM_PostUndoRedo_Unlimited", BM_PostUndoRedo_Unlimited),
                    benchmark::RegisterBenchmark("BM_PostUndoRedo_Limit1000", BM_PostUndoRedo_Limit1000)}) {
        b->RangeMultiplier(10)->Unit(benchmark::kMillisecond);
        if (hvbench::Tiny())
            b->Arg(100)->Iterations(1);
        else
            b->Range(1000, 100000)->Complexity(benchmark::oN);
    }
    benchmark::RegisterBenchmark("LongVsShortHistories", LongVsShortHistories)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(15));
    hvbench::RunBenchmarks(&argc, argv);
    return hvbench::Finish();
}
