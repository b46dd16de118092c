// The effect preview of a waveform document: what a build costs must follow the region it renders,
// not the length of the file, and a rack previewed over a whole file must render about as fast as
// sox processes it.
//
// Build and completion: a 1-minute and a 60-minute document (48 kHz stereo float WAV files read in
// place), each the active document during its own turn, with the same ten-second selection. A turn
// builds the preview of Amplify +6 dB and pumps until its completion has spliced the rendered region
// into the preview sequence. The hour and the minute alternate; the judged figure is the hour's
// median time over the minute's.
//
// Rack over the hour: the hour's effects rack holds one slot, Amplify +6 dB, and the rack preview
// covers the whole file ("IsProcessSelectionOnly" off). A turn builds the rack preview, pumps
// until its completion and writes the preview's audio to a float WAV file; it alternates with
// "sox -D in.wav out.wav gain 6" on the same file (sox runs from a helper process forked before
// the documents are opened). Goal: sox time / ours at or above 0.8. After each of our turns the
// preview is checked, untimed, against the main audio times the gain at every 997th sample.
// The whole program, sox included, is kept to one CPU (--cpus=LIST for others): the back end's
// pools take as many threads as the process has CPUs, and sox is single-threaded.
//
// Arguments: --tiny (a smoke run over 6- and 1-second files, one pair), --cpus=LIST, then Google
// Benchmark's own. Prints the peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): preview_build_60min_vs_1min,
// preview_rack_amplify_6db_60min_vs_sox.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/DocumentBenchRun.h"
#include "common/ExternalTool.h"
#include "common/OpenWaveDocument.h"
#include "common/RunFolder.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PreRenderState.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr int64_t kChunk = 65536;
constexpr std::chrono::seconds kLimit = std::chrono::hours(2);

hvbench::DocumentBenchRun gRun;
std::string gOutWav, gOurWav;
boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> gAmplify;
float gGain = 0;

struct Side : hvbench::DocumentSide {
    int updated = 0; // completions of preview builds
    boost::signals2::scoped_connection connection;
};
Side gMinute, gHour;

/// Counts the completions of the side's preview builds.
void Listen(Side& side)
{
    side.connection = side.document->GetPreviewSequenceUpdatedSignal().connect(
        [&side](boost::intrusive_ptr<app::WaveDocument>) { ++side.updated; });
}

// Builds the preview on the side's document, made the active one, and pumps until the build's
// completion has run. False when nothing completed (the build started no job).
bool Build(Side& side, const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& component)
{
    app::DocumentManager::Get().SetActiveDocument(side.document);
    const int before = side.updated;
    side.document->CreatePreviewSequence(component, false);
    return gRun.PumpUntil([&] { return side.updated != before || hbe::AsyncQueueManager::IsIdle(); }) &&
           side.updated == before + 1;
}

// Whether the preview's samples [from, to) are the main audio's times the gain, at every 997th.
bool PreviewIsAmplified(const Side& side, int64_t from, int64_t to)
{
    const auto preview = side.document->GetWaveAsset()->GetAudioSourceSequence(true);
    if (!preview || preview->GetDuration() != side.frames)
        return false;
    std::vector<std::vector<float>> main(kChannels, std::vector<float>(kChunk)), shown = main;
    float* mainPointers[kChannels] = {main[0].data(), main[1].data()};
    float* shownPointers[kChannels] = {shown[0].data(), shown[1].data()};
    for (int64_t at = from; at < to; at += kChunk) {
        const int64_t n = std::min(kChunk, to - at);
        if (!side.sequence->GetAudioData(at, n, kChannels, mainPointers, false) ||
            !preview->GetAudioData(at, n, kChannels, shownPointers, false))
            return false;
        for (int c = 0; c < kChannels; ++c)
            for (int64_t i = (997 - at % 997) % 997; i < n; i += 997)
                if (shown[size_t(c)][size_t(i)] != main[size_t(c)][size_t(i)] * gGain)
                    return false;
    }
    return true;
}

// --- build and completion, the hour beside the minute

int64_t gSelectionLeft = 0, gSelectionLength = 0;

void BuildAndCompletion(benchmark::State& state)
{
    for (Side* side : {&gHour, &gMinute})
        side->document->SetTimeSelection(gSelectionLeft, gSelectionLength, app::kCTISync_Always, true);
    bool ok = true;
    hvbench::Alternation pairs;
    for (auto _ : state) {
        pairs.Run([&] { ok = Build(gHour, gAmplify) && ok; }, [&] { ok = Build(gMinute, gAmplify) && ok; });
        // The middle of the region, clear of the crossfades at its edges.
        for (Side* side : {&gHour, &gMinute})
            ok = ok && PreviewIsAmplified(*side, gSelectionLeft + gSelectionLength / 4,
                                          gSelectionLeft + 3 * gSelectionLength / 4);
    }
    if (!ok) {
        state.SkipWithError("a preview was not built, or is not the effect's");
        return;
    }
    hvbench::Judge(state, pairs, "preview_build_60min_vs_1min", hvbench::AtMost(2.0));
}

// --- a one-slot rack over the hour, beside sox

// The preview's audio written to a float WAV file, as sox writes its own: the rack preview may
// leave the samples to be made as they are read, so ours reads them all, as sox does.
bool WritePreview(const Side& side)
{
    const auto preview = side.document->GetWaveAsset()->GetAudioSourceSequence(true);
    hbe::AudioFileWriteSettings settings;
    settings.sampleType = pliox::kAudioSampleType_32BitFloat;
    return preview && hbe::WriteAudioFile(gOurWav, *preview, 0, -1, settings);
}

void RackOverTheHour(benchmark::State& state)
{
    const std::vector<std::string> sox = {"-D", "-V1", gHour.path, gOutWav, "gain", "6"};
    gHour.document->GetWaveAsset()->GetEffectsRack()->SetSlotInfo(0, {hbe::AudioHvComp::Create(gAmplify->Clone())});
    gHour.document->SetTimeSelection(gSelectionLeft, gSelectionLength, app::kCTISync_Always, true);
    bool ok = true;
    hvbench::Alternation pairs;
    for (auto _ : state) {
        pairs.Run(
            [&] { hvbench::RunSox(sox); },
            [&] { ok = Build(gHour, nullptr) && WritePreview(gHour) && ok; });
        ok = ok && PreviewIsAmplified(gHour, 0, gHour.frames);
        std::filesystem::remove(gOutWav);
        std::filesystem::remove(gOurWav);
    }
    if (!ok) {
        state.SkipWithError("the rack preview was not built, or is not the rack's over the whole file");
        return;
    }
    hvbench::Judge(state, pairs, "preview_rack_amplify_6db_60min_vs_sox", hvbench::AtLeast(0.8));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    hvbench::Init(&argc, argv);
    std::printf("on CPUs %s\n", cpus.c_str());
    hvbench::Expect("preview_build_60min_vs_1min", hvbench::AtMost(2.0));
    hvbench::Expect("preview_rack_amplify_6db_60min_vs_sox", hvbench::AtLeast(0.8));
    if (!hvbench::StartToolRunner()) {
        std::fprintf(stderr, "cannot start the helper that runs sox\n");
        return 2;
    }
    gMinute.frames = hvbench::Size<int64_t>(60 * kRate, kRate);
    gHour.frames = hvbench::Size<int64_t>(60 * 60 * kRate, 6 * kRate);
    gSelectionLength = hvbench::Size<int64_t>(10 * kRate, kRate / 2);
    gSelectionLeft = gMinute.frames / 2 - gSelectionLength / 2;

    if (!gRun.Start("hv-preview", {.limit = kLimit})) {
        gRun.Stop();
        hvbench::StopToolRunner();
        return 2;
    }
    gOutWav = gRun.File("out.wav");
    gOurWav = gRun.File("ours.wav");
    constexpr auto kSettings = app::ApplicationSettings::ApplicationSettingsFile;
    app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsPanelsEffectsRack, u"IsProcessSelectionOnly",
                                                   false, nullptr, kSettings);
    int status = 2;
    hvc::components::RegisterComponents();
    gAmplify = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(hvc::components::kAmplifyComponentID);
    gGain = float(std::pow(10.0, 6.0 / 20.0));
    gMinute.path = gRun.File("minute.wav");
    gHour.path = gRun.File("hour.wav");
    std::printf("making %.1f and %.1f minutes of 48 kHz stereo float WAV...\n", double(gMinute.frames) / kRate / 60,
                double(gHour.frames) / kRate / 60);
    std::fflush(stdout);
    const int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (!gAmplify || !gAmplify->SetParameter(0, 6.0f)) {
        std::fprintf(stderr, "cannot make the effect\n");
    } else if (hvbench::WriteAndOpenSides({&gMinute, &gHour}, format, kChannels, kRate, false, kLimit)) {
        for (Side* side : {&gMinute, &gHour})
            Listen(*side);
        app::DocumentManager::Get().AddDocuments({gMinute.document, gHour.document});
        hvbench::RegisterPairs("BuildAndCompletion", &BuildAndCompletion, 41, benchmark::kMillisecond);
        hvbench::RegisterPairs("RackOverTheHour", &RackOverTheHour, 5, benchmark::kMillisecond);
        hvbench::RunBenchmarks(&argc, argv);
        status = 0;
    }

    hvbench::PrintPeakMemory();
    hvbench::StopToolRunner();
    for (Side* side : {&gMinute, &gHour})
        side->connection.disconnect();
    gRun.CloseDocuments({&gMinute, &gHour});
    gAmplify.reset();
    gRun.Stop();
    return status == 0 ? hvbench::Finish() : status;
}
