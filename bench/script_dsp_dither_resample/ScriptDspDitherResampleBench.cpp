// Scripts' dither and resample runs, each beside sox doing the same to the same file, the two
// sides alternated (ours, sox, sox, ours, ...):
// - a generated ten-minute 48 kHz stereo source is written as a float WAV file and opened as a
//   waveform document, made the active one;
// - dither: a script run (everything published) calling Dither.setBitDepth(16) and run(): the
//   whole file read, dithered (triangular) and written chunk by chunk into a temporary file with
//   its peaks, and spliced over the audio; beside "sox -V1 in.wav -b 16 out.wav dither";
// - resample: Resample.setSampleRate(44100) and run(): the whole file resampled into a temporary
//   file and made the sequence's audio at the new rate; beside "sox -V1 in.wav out.wav rate -v
//   44100".
// Each of our turns starts from the source's audio (spliced back, untimed); after it, untimed,
// every 997th sample of the left channel is checked (dither: on the 16-bit grid within a step and
// a half of the source's; resample: the length and rate the ratio gives, the tone's level kept).
// Goals: the median of the pair ratios ours / sox at most 1.5 for each (wall time; CPU time and
// peak memory of both printed beside it).
//
// Options: --seconds=N, --pairs=N; --tiny: two seconds, one pair, a smoke run.
//
// Ends with two RESULT lines (hvbench::Finish): script_dither, script_resample.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ScriptDocumentBench.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiodsp/Resampler.h"

namespace {

constexpr int kRate = 48000;
constexpr int kTarget = 44100;
constexpr int kChannels = 2;
constexpr double kTone = 440.0;

float Source(int64_t i, int c) { return float(0.4 * std::sin(2.0 * M_PI * (kTone + 110.0 * c) * double(i) / kRate)); }

std::vector<float> LeftChannel(const hbe::AudioSourceSequence& sequence, int64_t from, int64_t count)
{
    std::vector<float> left(static_cast<size_t>(count)), right(static_cast<size_t>(count));
    float* buffers[kChannels] = {left.data(), right.data()};
    if (!sequence.GetAudioData(from, count, kChannels, buffers, false))
        return {};
    return left;
}

bool Dithered(const hbe::AudioSourceSequence& sequence, int64_t frames)
{
    if (sequence.GetDuration() != frames)
        return false;
    std::vector<float> one(1), other(1);
    float* buffers[kChannels] = {one.data(), other.data()};
    for (int64_t i = 0; i < frames; i += 997) {
        if (!sequence.GetAudioData(i, 1, kChannels, buffers, false))
            return false;
        const double steps = double(one[0]) * 32768.0;
        if (steps != std::floor(steps) || std::fabs(double(one[0]) - double(Source(i, 0))) > 1.5 / 32768.0)
            return false;
    }
    return true;
}

bool Resampled(const hbe::AudioSourceSequence& sequence, int64_t frames)
{
    const int64_t length = dsp::GetResampledLength(frames, kRate, kTarget);
    if (sequence.GetSampleRate() != kTarget || sequence.GetDuration() != length)
        return false;
    // The tone keeps its level in the middle of the file.
    const int64_t count = std::min<int64_t>(length / 2, kTarget);
    const std::vector<float> left = LeftChannel(sequence, length / 4, count);
    return !left.empty() && std::fabs(hvbench::ToneAmplitude(left.data(), kTone, count, kTarget) - 0.4) < 1e-3;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 600;
    int pairs = 3;
    hvbench::ScriptDocumentBench bench;
    if (!bench.Start(argc, argv, "hv-script-dither-bench", seconds, pairs, kChannels, kRate, &Source))
        return 2;
    const std::string soxDither = bench.File("dither.wav"), soxRate = bench.File("rate.wav");
    const int64_t frames = bench.Frames();

    // Each turn starts from the source's audio at its rate.
    std::vector<hvbench::SoxCase> cases = {
        {"script_dither",
         bench.RestoredRun("Dither.setBitDepth(16); if (!Dither.run()) throw new Error('failed');", "dither.js"),
         {"-V1", bench.Input(), "-b", "16", soxDither, "dither"},
         [&] { return Dithered(bench.Sequence(), frames); }},
        {"script_resample",
         bench.RestoredRun("Resample.setSampleRate(44100); if (!Resample.run()) throw new Error('failed');",
                           "resample.js"),
         {"-V1", bench.Input(), soxRate, "rate", "-v", "44100"},
         [&] { return Resampled(bench.Sequence(), frames); }},
    };
    return bench.RunCases(argc, argv, std::move(cases), pairs, hvbench::AtMost(1.5));
}
