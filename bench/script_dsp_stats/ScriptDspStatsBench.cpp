// A script's amplitude statistics, beside sox measuring the same file, the two sides alternated
// (ours, sox, sox, ours, ...):
// - a generated ten-minute 48 kHz stereo source is written as a float WAV file and opened as a
//   waveform document, made the active one;
// - ours: a script run (everything published) calling Test.stats.analyze() (the whole file read
//   in blocks of 4096 and measured per channel) and reading its peaks, DC and total RMS;
// - sox: "sox -V1 in.wav -n stats".
// After each of our turns (untimed) the script's figures are checked: each channel's peak at the
// source's level. Goal: the median of the pair ratios ours / sox at most 2.0 (wall time; CPU time
// and peak memory of both printed beside it).
//
// Options: --seconds=N, --pairs=N; --tiny: two seconds, one pair, a smoke run.
//
// Ends with one RESULT line (hvbench::Finish): script_stats.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ScriptDocumentBench.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

float Source(int64_t i, int c)
{
    return float((0.4 + 0.2 * c) * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * double(i) / kRate));
}

/// Runs the analysis; `printed` gets each channel's peak, DC and total RMS, one line each.
bool RunAnalysis(std::vector<std::string>& printed)
{
    printed.clear();
    return hvbench::ScriptDocumentBench::RunScript(
        "var s = Test.stats; if (!s.analyze()) throw new Error('failed');"
        "var p = s.getPeakAmplitude(), d = s.getDCOffset(), t = s.getTotalRMSAmplitude();"
        "for (var c = 0; c < p.length; ++c) console.log(p[c].toFixed(2), d[c].toFixed(2), t[c].toFixed(2));",
        "stats.js", [&printed](const std::string& line) { printed.push_back(line); });
}

bool PeaksAsMade(const std::vector<std::string>& printed)
{
    if (printed.size() != size_t(kChannels))
        return false;
    for (int c = 0; c < kChannels; ++c) {
        const double expected = 20.0 * std::log10(0.4 + 0.2 * c);
        if (std::fabs(std::strtod(printed[size_t(c)].c_str(), nullptr) - expected) > 0.02)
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
    if (!bench.Start(argc, argv, "hv-script-stats-bench", seconds, pairs, kChannels, kRate, &Source))
        return 2;

    std::vector<std::string> printed;
    hvbench::SoxCase c{"script_stats",
                       [&] { return RunAnalysis(printed); },
                       {"-V1", bench.Input(), "-n", "stats"},
                       [&] { return PeaksAsMade(printed); }};
    return bench.RunCases(argc, argv, {c}, pairs, hvbench::AtMost(2.0));
}
