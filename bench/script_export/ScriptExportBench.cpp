// A script exporting a waveform document, beside sox doing the same to the same file, the two
// sides alternated (ours, sox, sox, ours, ...):
// - a generated ten-minute 48 kHz stereo source is written as a 24-bit WAV file and opened as a
//   waveform document (read in place, as the editor opens a file);
// - ours: a script run (its own heap and thread, everything published) calling
//   app.activeDocument.export(out.flac, new IOFormat("flac")), which waits for the written file;
// - sox: "sox -V1 in.wav out.flac".
// The written file is read back after each of our turns (untimed): its length, 24 bits, and every
// 997th sample of the left channel equal to the source file's. Goal: the median of the pair ratios
// ours / sox at most 1.5 (wall time; CPU time and peak memory of both printed beside it).
//
// Options: --seconds=N (length of the source), --pairs=N; --tiny: two seconds, one pair, a smoke
// run.
//
// Ends with one RESULT line (hvbench::Finish): script_export.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Document/DocumentManager.h"
#include "MediaTestFiles.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Wave/WaveDocument.h"
#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/DocumentBenchRun.h"
#include "common/ExternalTool.h"
#include "common/OpenWaveDocument.h"
#include "common/ScriptDocumentBench.h"
#include "hbe/AudioSourceSequence.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

float Source(int64_t i, int c)
{
    const double v = 0.4 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * double(i) / kRate) +
                     0.05 * std::sin(2.0 * M_PI * 7919.0 * double(i) / kRate);
    return float(std::round(v * 8388608.0) / 8388608.0);
}

bool RunExport(const std::string& out)
{
    std::filesystem::remove(out);
    return hvbench::ScriptDocumentBench::RunScript(
        "if (!app.activeDocument.export('" + out + "', new IOFormat('flac'))) throw new Error('failed');", "export.js");
}

// The left channel of the source file as the sound-file library reads it, every 997th sample.
std::vector<float> gSourceLeft;

bool WrittenIsSource(const std::string& path, int64_t frames)
{
    const mediatest::SoundFile read = mediatest::ReadSoundFile(path);
    if (read.frames != frames || read.channels != kChannels || read.format != (SF_FORMAT_FLAC | SF_FORMAT_PCM_24))
        return false;
    for (int64_t i = 0; i < frames; i += 997)
        if (read.samples[size_t(i) * kChannels] != gSourceLeft[size_t(i / 997)])
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 600;
    int pairs = 3;
    if (!hvbench::TakeBesideSoxOptions(argc, argv, seconds, pairs))
        return 2;
    hvbench::DocumentBenchRun run;
    if (!run.Start("hv-script-export-bench", {}))
        return 2;
    const std::string in = run.File("in.wav"), ours = run.File("ours.flac"), sox = run.File("sox.flac");
    const int64_t frames = int64_t(std::llround(seconds * kRate));
    hvbench::DocumentSide side{in, frames};
    if (!mediatest::WriteSoundFile(in, SF_FORMAT_WAV | SF_FORMAT_PCM_24, kChannels, kRate, frames, &Source) ||
        !hvbench::OpenSide(side, false, std::chrono::seconds(600))) {
        std::fprintf(stderr, "cannot write or open %s\n", in.c_str());
        run.Stop();
        return 2;
    }
    {
        const mediatest::SoundFile source = mediatest::ReadSoundFile(in);
        for (int64_t i = 0; i < frames; i += 997)
            gSourceLeft.push_back(source.samples[size_t(i) * kChannels]);
    }
    zvscripting::InitializeScripting();
    hsc::dom::InitializeScriptClasses();
    app::DocumentManager::Get().AddDocuments({side.document});
    app::DocumentManager::Get().SetActiveDocument(side.document);

    hvbench::SoxCase c{"script_export", [&] { return RunExport(ours); }, {"-V1", in, sox},
                       [&] { return WrittenIsSource(ours, frames); }};
    hvbench::RegisterAlternatedPairs(c, pairs);
    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintSource(seconds, kChannels, kRate, frames, 0.0);
    hvbench::ReportCaseOursOverSox(c, hvbench::AtMost(1.5));
    hvbench::StopToolRunner();
    hsc::dom::TerminateScriptClasses();
    run.CloseDocuments({&side});
    run.Stop();
    return hvbench::Finish();
}
