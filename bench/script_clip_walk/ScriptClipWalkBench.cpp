// A script walking the clips of a track by position through the track's "AudioClipCollection",
// reading each clip's "startTime", against a plain engine function. The binding side walks the
// 1,000 clips of a one-track session ten times: each position is one main-thread call of the
// collection and a lookup of the clip's cached object, each start one more main-thread call. The
// plain side runs the same walk in a plain heap of the same engine over clipStart(i), one
// main-thread call per position (bench/common/ScriptClipSides.h). The sides alternate; the goal is
// the collection within three times the plain time. Afterwards one walk of a 10,000-clip track is
// timed on both sides and each walk's time per clip printed beside the 1,000-clip figures: a walk
// that grew with the square of the clip count would show ten times the time per clip.
//
// Options: --tiny: 50 clips (500 for the larger walk), one walk, one pair, a smoke run.
//
// Ends with `RESULT script_clip_walk ratio=<collection/plain> goal=<=3.0 <met|MISSED>`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/ScriptClipSides.h"

namespace {

const hvbench::Goal kGoal = hvbench::AtMost(3.0);

int Clips() { return hvbench::Size(1000, 50); }
int LargeClips() { return hvbench::Size(10000, 500); }
int Walks() { return hvbench::Size(10, 1); }

/// The walk of the binding side over the active session's first track.
std::string CollectionWalk(int walks)
{
    return "var t = app.activeDocument.audioTracks.audioClipTracks[0].audioClips, n = t.length, s = 0;\n"
           "for (var w = 0; w < " + std::to_string(walks) + "; ++w)\n"
           "    for (var i = 0; i < n; ++i) s += t[i].startTime;\n"
           "if (s !== " + std::to_string(walks) + " * 1000 * n * (n - 1) / 2) throw new Error('walked ' + s);\n";
}

std::string PlainWalk(int clips, int walks)
{
    return "var n = " + std::to_string(clips) + ", s = 0;\n"
           "for (var w = 0; w < " + std::to_string(walks) + "; ++w)\n"
           "    for (var i = 0; i < n; ++i) s += clipStart(i);\n"
           "if (s !== " + std::to_string(walks) + " * 1000 * n * (n - 1) / 2) throw new Error('walked ' + s);\n";
}

/// Seconds of one run of `side`.
template <class Side>
double Seconds(const Side& side)
{
    const auto start = std::chrono::steady_clock::now();
    side();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct PerClip {
    double collection = 0, plain = 0;
};
PerClip gSmall;

void Walk(benchmark::State& state)
{
    const std::string collection = CollectionWalk(Walks()), plain = PlainWalk(Clips(), Walks());
    // The clip objects are made on the first walk and kept by the cache, as for a script that
    // walks a track again.
    hvbench::clips::RunBinding(collection);
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { hvbench::clips::RunBinding(collection); }, [&] { hvbench::clips::RunPlain(plain); });
    const double reads = double(Clips()) * Walks();
    if (pairs.PairCount()) {
        gSmall = {pairs.MedianA() * 1e6 / reads, pairs.MedianB() * 1e6 / reads};
        state.counters["collection_us_per_clip"] = gSmall.collection;
        state.counters["plain_us_per_clip"] = gSmall.plain;
    }
    hvbench::Judge(state, pairs, "script_clip_walk", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::DocumentBenchRun run;
    if (!hvbench::clips::Start(run, "hv-script-clip-walk", std::chrono::seconds(900)))
        return 1;
    hvbench::clips::Activate(hvbench::clips::MakeSession(run.File("walk.hvsx"), Clips()));

    hvbench::Expect("script_clip_walk", kGoal);
    hvbench::RegisterPairs("Walk", Walk, 9, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    // The larger track: one walk of each side after one that makes the clip objects.
    hvbench::clips::Activate(hvbench::clips::MakeSession(run.File("walk-large.hvsx"), LargeClips()));
    const std::string collection = CollectionWalk(1);
    hvbench::clips::RunBinding(collection);
    const double large = double(LargeClips());
    const double collectionLarge = Seconds([&] { hvbench::clips::RunBinding(collection); }) * 1e6 / large;
    const double plainLarge = Seconds([&] { hvbench::clips::RunPlain(PlainWalk(LargeClips(), 1)); }) * 1e6 / large;
    std::printf("walk per clip, %d clips: collection %.2f us, plain %.2f us; %d clips: collection %.2f us, "
                "plain %.2f us\n",
                Clips(), gSmall.collection, gSmall.plain, LargeClips(), collectionLarge, plainLarge);

    return hvbench::clips::Finish(run);
}
