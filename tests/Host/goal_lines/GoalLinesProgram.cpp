// A benchmark of two goals, one met and one missed by its figure, for the test of the lines a
// benchmark ends with.

#include "common/BenchCommon.h"

namespace {

void Sides(benchmark::State& state)
{
    hvbench::Alternation pairs;
    int sink = 0;
    for (auto _ : state)
        pairs.Run([&] { benchmark::DoNotOptimize(++sink); }, [&] { benchmark::DoNotOptimize(++sink); });
    // The two sides are alike: a ratio near 1 misses a goal of at most a tenth.
    hvbench::Judge(state, pairs, "alike_sides", hvbench::AtMost(0.1));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::RegisterPairs("Sides", Sides, hvbench::Size<int64_t>(5, 1), benchmark::kMicrosecond);
    hvbench::Record("counted", 2.0, hvbench::AtLeast(1.0));
    hvbench::RunBenchmarks(&argc, argv);
    return hvbench::Finish();
}
