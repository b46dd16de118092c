// A script's spectral-edit run, beside sox rejecting the same band of the same file, the two
// sides alternated (ours, sox, sox, ours, ...):
// - a generated ten-minute 48 kHz stereo source (a 2 kHz and a 6.5 kHz tone) is written as a
//   float WAV file and opened as a waveform document, made the active one;
// - ours: a script run (everything published) calling SpecEdit.setLoHz(5000), setHiHz(8000) and
//   run(): the whole file streamed through one band editor per channel chunk by chunk into a
//   temporary file with its peaks, and written over the audio in place (the original audio put
//   back between turns);
// - sox: "sox -V1 in.wav out.wav sinc 8000-5000".
// After each of our turns (untimed) a second of the middle is checked: the 6.5 kHz tone gone,
// the 2 kHz one kept. Goal: the median of the pair ratios ours / sox at most 2.0 (wall time; CPU
// time and peak memory of both printed beside it).
//
// Options: --seconds=N, --pairs=N; --tiny: two seconds, one pair, a smoke run.
//
// Ends with one RESULT line (hvbench::Finish): script_specedit.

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

double Tone(double hz, int64_t i) { return std::sin(2.0 * M_PI * hz * double(i) / kRate); }
float Source(int64_t i, int) { return float(0.3 * Tone(2000.0, i) + 0.3 * Tone(6500.0, i)); }

double Amplitude(const std::vector<float>& x, int64_t first, double hz)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        re += x[i] * std::cos(2.0 * M_PI * hz * double(first + int64_t(i)) / kRate);
        im += x[i] * std::sin(2.0 * M_PI * hz * double(first + int64_t(i)) / kRate);
    }
    return 2.0 * std::hypot(re, im) / double(x.size());
}

bool BandRemoved(const hbe::AudioSourceSequence& sequence, int64_t frames)
{
    if (sequence.GetDuration() != frames)
        return false;
    const int64_t count = std::min<int64_t>(kRate, frames / 2);
    const int64_t first = frames / 2 - count / 2;
    std::vector<float> left(static_cast<size_t>(count)), right(static_cast<size_t>(count));
    float* buffers[kChannels] = {left.data(), right.data()};
    if (!sequence.GetAudioData(first, count, kChannels, buffers, false))
        return false;
    for (const auto* x : {&left, &right})
        if (Amplitude(*x, first, 6500.0) > 0.003 || std::fabs(Amplitude(*x, first, 2000.0) - 0.3) > 0.02)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 600;
    int pairs = 3;
    hvbench::ScriptDocumentBench bench;
    if (!bench.Start(argc, argv, "hv-script-specedit-bench", seconds, pairs, kChannels, kRate, &Source))
        return 2;
    const std::string sox = bench.File("sox.wav");
    const int64_t frames = bench.Frames();

    hvbench::SoxCase c{"script_specedit",
                       bench.RestoredRun("SpecEdit.setLoHz(5000); SpecEdit.setHiHz(8000);"
                                         "if (!SpecEdit.run()) throw new Error('failed');",
                                         "specedit.js"),
                       {"-V1", bench.Input(), sox, "sinc", "8000-5000"},
                       [&] { return BandRemoved(bench.Sequence(), frames); }};
    return bench.RunCases(argc, argv, {c}, pairs, hvbench::AtMost(2.0));
}
