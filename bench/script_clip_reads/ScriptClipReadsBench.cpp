// Reads of an audio clip's "startTime" through the "AudioClip" class against a plain engine
// function. The binding side takes the 1,000 clip objects of a one-track session once (through the
// track's clip collection) and reads "startTime" 100,000 times over them, each read one call on
// the main thread (the item's access word); the plain side runs the same loop in a plain heap of
// the same engine over clipStart(i), which takes the clip at that position from the track and
// returns its start through one main-thread call (bench/common/ScriptClipSides.h). The sides
// alternate; the goal is the binding within three times the plain time.
//
// Options: --tiny: 50 clips, 500 reads, one pair, a smoke run.
//
// Ends with `RESULT script_clip_reads ratio=<proxy/plain> goal=<=3.0 <met|MISSED>`.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/ScriptClipSides.h"

namespace {

const hvbench::Goal kGoal = hvbench::AtMost(3.0);

int Clips() { return hvbench::Size(1000, 50); }
long Reads() { return hvbench::Size(100000L, 500L); }

/// The reads of both sides: `start(i)` the start of the clip at position i; the sum checked.
std::string Loop(const std::string& start)
{
    const long n = Clips();
    return "var s = 0;\n"
           "for (var r = 0; r < " + std::to_string(Reads()) + "; ++r) { var i = r % " + std::to_string(n) +
           "; s += " + start + "; }\n"
           "var want = 0; for (var k = 0; k < " + std::to_string(Reads()) + "; ++k) want += (k % " +
           std::to_string(n) + ") * 1000;\n"
           "if (s !== want) throw new Error('read ' + s + ', not ' + want);\n";
}

void StartReads(benchmark::State& state)
{
    const std::string binding = "var t = app.activeDocument.audioTracks.audioClipTracks[0].audioClips, a = [];\n"
                                "for (var j = 0, n = t.length; j < n; ++j) a.push(t[j]);\n" +
                                Loop("a[i].startTime");
    const std::string plain = Loop("clipStart(i)");
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { hvbench::clips::RunBinding(binding); }, [&] { hvbench::clips::RunPlain(plain); });
    if (pairs.PairCount()) {
        state.counters["proxy_us_per_read"] = pairs.MedianA() * 1e6 / double(Reads());
        state.counters["plain_us_per_read"] = pairs.MedianB() * 1e6 / double(Reads());
    }
    hvbench::Judge(state, pairs, "script_clip_reads", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::DocumentBenchRun run;
    if (!hvbench::clips::Start(run, "hv-script-clip-reads", std::chrono::seconds(600)))
        return 1;
    hvbench::clips::Activate(hvbench::clips::MakeSession(run.File("reads.hvsx"), Clips()));

    hvbench::Expect("script_clip_reads", kGoal);
    hvbench::RegisterPairs("StartReads", StartReads, 9, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    return hvbench::clips::Finish(run);
}
