// Posting, undoing and redoing many small actions: time per action and heap bytes per kept action
// should stay flat as the history grows (both grow linearly with the number of actions).

#include <benchmark/benchmark.h>

#include <malloc.h>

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

BENCHMARK(BM_PostUndoRedo_Unlimited)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostUndoRedo_Limit1000)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
