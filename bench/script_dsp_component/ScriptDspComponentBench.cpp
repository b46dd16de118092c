// A script's component test run, beside sox doing the same to the same file, the two sides
// alternated (ours, sox, sox, ours, ...):
// - a generated ten-minute 48 kHz stereo source is written as a float WAV file and opened as a
//   waveform document, made the active one;
// - ours: a script run (everything published) calling CompTest.setHvComp("Amplify"),
//   setParameter(0, -6) and run(): the whole file rendered through the effect chunk by chunk into
//   a temporary file with its peaks, and spliced in place of the audio (undone between turns, by
//   splicing the original audio back);
// - sox: "sox -V1 in.wav -e floating-point out.wav gain -6".
// After each of our turns (untimed) every 997th sample of the left channel is checked at half the
// source's. Goal: the median of the pair ratios ours / sox at most 1.5 (wall time; CPU time and
// peak memory of both printed beside it).
//
// Options: --seconds=N, --pairs=N; --tiny: two seconds, one pair, a smoke run.
//
// Ends with one RESULT line (hvbench::Finish): script_dsp_component.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/ScriptDocumentBench.h"
#include "hbe/AudioSourceSequence.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

float Source(int64_t i, int c) { return float(0.4 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * double(i) / kRate)); }

bool Halved(const hbe::AudioSourceSequence& sequence, int64_t frames)
{
    if (sequence.GetDuration() != frames)
        return false;
    std::vector<float> one(1);
    float* buffers[kChannels] = {one.data(), nullptr};
    for (int64_t i = 0; i < frames; i += 997) {
        if (!sequence.GetAudioData(i, 1, 1, buffers, false) || std::fabs(one[0] - 0.5f * Source(i, 0)) > 1e-6f)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 600;
    int pairs = 3;
    hvbench::ScriptDocumentBench bench;
    if (!bench.Start(argc, argv, "hv-script-dsp-bench", seconds, pairs, kChannels, kRate, &Source))
        return 2;
    const std::string sox = bench.File("sox.wav");
    const int64_t frames = bench.Frames();

    hvbench::SoxCase c{"script_dsp_component",
                       bench.RestoredRun("CompTest.setHvComp('Amplify'); CompTest.setParameter(0, -6.0206);"
                                         "if (!CompTest.run()) throw new Error('failed');",
                                         "amplify.js"),
                       {"-V1", bench.Input(), "-e", "floating-point", sox, "gain", "-6"},
                       [&] { return Halved(bench.Sequence(), frames); }};
    return bench.RunCases(argc, argv, {c}, pairs, hvbench::AtMost(1.5));
}
