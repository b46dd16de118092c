// Our banded path search beside a plain full one over the same features; see CMakeLists.txt.
// Ends with two RESULT lines: speech_alignment (plain time / ours, at least 5) and
// speech_alignment_onsets (our onset error less the plain one's, ms, at most 10).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "common/BenchCommon.h"
#include "SpeechPhrase.h"
#include "hbe/VoxmatchAnalysis.h"

namespace {

namespace vm = hbe::voxmatch;

// In samples per second, so 16 samples are one millisecond.
constexpr int kRate = 16000;

// The take speaks the same bursts as the reference with other timing. The onsets of both are
// paired by index, so the two lists must have the same length and order.
struct Inputs {
    speechphrase::Take reference, take;
    vm::FeatureSeries referenceFeatures, takeFeatures;
};
Inputs gIn;

/// The full grid: every cell's cost, then the path back from the last cell.
std::vector<vm::PathPoint> PlainDtw(const vm::FeatureSeries& a, const vm::FeatureSeries& b, int64_t* bytes)
{
    const int64_t n = a.frames, m = b.frames;
    // Row by row, cell (i, j) at i * m + j. Memory grows with the product: 1,000 by 1,000 frames
    // take 4,000,000 bytes.
    std::vector<float> cost(size_t(n * m));
    const float inf = std::numeric_limits<float>::infinity();
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < m; ++j) {
            const float d = vm::FrameDistance(a.Frame(i), b.Frame(j));
            // Only the first cell may start a path. Each other cell has at least one neighbour
            // before it, which replaces the infinity.
            float best = i == 0 && j == 0 ? 0.0f : inf;
            // A diagonal step pays d here and once more below, as much as the two straight steps
            // it stands for. With d = 1 everywhere, cell (1, 1) costs 3 either way; paid once,
            // diagonals would be favoured.
            if (i > 0 && j > 0)
                best = std::min(best, cost[size_t((i - 1) * m + j - 1)] + d);
            if (i > 0)
                best = std::min(best, cost[size_t((i - 1) * m + j)]);
            if (j > 0)
                best = std::min(best, cost[size_t(i * m + j - 1)]);
            cost[size_t(i * m + j)] = best + d;
        }
    *bytes = int64_t(cost.size() * sizeof(float));
    std::vector<vm::PathPoint> path;
    int64_t i = n - 1, j = m - 1;
    path.push_back({i, j});
    while (i > 0 || j > 0) {
        // Neighbours outside the grid count as infinite, so the walk cannot leave it. Each pass
        // lowers i, j or both, so it ends at (0, 0). Ties go to the diagonal.
        float diagonal = i > 0 && j > 0 ? cost[size_t((i - 1) * m + j - 1)] : inf;
        float up = i > 0 ? cost[size_t((i - 1) * m + j)] : inf;
        float left = j > 0 ? cost[size_t(i * m + j - 1)] : inf;
        if (diagonal <= up && diagonal <= left)
            --i, --j;
        else if (up <= left)
            --i;
        else
            --j;
        path.push_back({i, j});
    }
    // The walk collected the points from the end; the time map is built from them in rising order.
    std::reverse(path.begin(), path.end());
    return path;
}

/// The mean distance, in ms, between where the map puts each reference onset in the take and
/// where the take's burst really begins.
double OnsetErrorMs(const std::vector<vm::PathPoint>& path)
{
    const auto map = vm::MakeTimeMap(path, kRate, int64_t(gIn.reference.samples.size()), int64_t(gIn.take.samples.size()));
    double total = 0;
    for (size_t b = 0; b < gIn.reference.onsets.size(); ++b) {
        const int64_t at = gIn.reference.onsets[b];
        // Finds the segment around the onset. Starting at 1 keeps map[k - 1] valid, and an onset
        // past the last point uses the last segment. The map needs at least two points.
        size_t k = 1;
        while (k + 1 < map.size() && map[k].reference < at)
            ++k;
        const auto& p = map[k - 1];
        const auto& q = map[k];
        // Linear between the two points: with 1000 -> 1200 and 2000 -> 2400, an onset at 1500
        // lands at 1800. If the take's burst begins at 1816, that is 16 samples off, or 1 ms.
        const double target =
            double(p.target) + double(q.target - p.target) * double(at - p.reference) / double(q.reference - p.reference);
        total += std::abs(target - double(gIn.take.onsets[b]));
    }
    return total / double(gIn.reference.onsets.size()) * 1000.0 / kRate;
}

// Each pair overwrites these, so the counters and main report the last one.
double gOursError = 0, gPlainError = 0;
int64_t gOursBytes = 0, gPlainBytes = 0;

// The plain search runs first, which makes the judged ratio plain / ours. Both sides also time
// their own onset check.
void SpeechAlignment(benchmark::State& state)
{
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(
            [] {
                const auto path = PlainDtw(gIn.referenceFeatures, gIn.takeFeatures, &gPlainBytes);
                gPlainError = OnsetErrorMs(path);
            },
            [] {
                const auto path = vm::AlignBanded(gIn.referenceFeatures, gIn.takeFeatures, 0, {}, &gOursBytes);
                gOursError = OnsetErrorMs(path);
            });
    hvbench::Judge(state, pairs, "speech_alignment", hvbench::AtLeast(5.0));
    state.counters["plain_onset_ms"] = gPlainError;
    state.counters["ours_onset_ms"] = gOursError;
    state.counters["plain_MB"] = double(gPlainBytes) / (1 << 20);
    state.counters["ours_MB"] = double(gOursBytes) / (1 << 20);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    const int repeats = hvbench::Size(25, 1);
    // The same repeats for both takes keeps their onsets matched one to one; only the second gets
    // burst and gap factors.
    gIn.reference = speechphrase::MakeTake(kRate, {}, {}, repeats);
    gIn.take = speechphrase::MakeTake(kRate, speechphrase::BurstFactors(), speechphrase::GapFactors(), repeats);
    gIn.referenceFeatures =
        vm::ComputeFeatures(gIn.reference.samples.data(), int64_t(gIn.reference.samples.size()), kRate);
    gIn.takeFeatures = vm::ComputeFeatures(gIn.take.samples.data(), int64_t(gIn.take.samples.size()), kRate);
    std::printf("reference %.1f s, take %.1f s, %lld x %lld frames\n", double(gIn.reference.samples.size()) / kRate,
                double(gIn.take.samples.size()) / kRate, (long long)gIn.referenceFeatures.frames,
                (long long)gIn.takeFeatures.frames);
    hvbench::RegisterPairs("SpeechAlignment", SpeechAlignment, 3, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    std::printf("onset error: plain %.2f ms, ours %.2f ms (one hop: %.0f ms)\n", gPlainError, gOursError,
                1000.0 * double(vm::HopLength(kRate)) / kRate);
    // The plain figure is the cost grid alone, without the path.
    std::printf("peak memory of the search: plain %.1f MB, ours %.1f MB\n", double(gPlainBytes) / (1 << 20),
                double(gOursBytes) / (1 << 20));
    // Ours may be off by at most one hop more than the full search.
    hvbench::Record("speech_alignment_onsets", gOursError - gPlainError, hvbench::AtMost(10.0));
    return hvbench::Finish();
}
