// Opening a CD layout of 99 tracks over 20 generated 44.1 kHz 16-bit stereo WAV files through the
// layout factory (CDDocumentFactory::DoCreateDocument: the layout read, its 20 sources opened by the
// document manager, every track rebuilt with its texts and pause), beside DocumentManager::OpenFiles
// of the same 20 files alone. The sides alternate and each closes what it opened; goal layout /
// files at most 1.2: reading and rebuilding the layout adds little to opening its sources.
//
// Options: --seconds=N (length of each file, default 60), --pairs=N (default 5); --tiny: one second,
// one pair, a smoke run.
//
// Ends with the line `RESULT hvcd_open ratio=<layout/files> goal=<=1.2 <met|MISSED>`.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/CDAsset.h"
#include "Asset/PlioxAssetFactory.h"
#include "CD/CDDocument.h"
#include "CD/CDDocumentFactory.h"
#include "CD/CDLayoutInfo.h"
#include "CD/CDLayoutSerializer.h"
#include "Document/DocumentFactory.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Preferences/XMLLoader.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/RunFolder.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/CDSequence.h"
#include "hbe/ExtendedErrorInfo.h"

namespace {

constexpr int kFiles = 20;
constexpr int kTracks = 99;
constexpr int kRate = 44100;

hvbench::DocumentBenchRun gRun;
double gSeconds = 60;
int gPairs = 5;
std::vector<std::string> gWaves;
std::string gLayout;
bool gCorrect = true;

bool WriteWave(const std::string& path, int64_t frames)
{
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = kRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<int16_t> chunk(size_t(kRate) * 2);
    bool ok = true;
    for (int64_t done = 0; ok && done < frames; done += kRate) {
        const int64_t n = std::min<int64_t>(kRate, frames - done);
        for (int64_t i = 0; i < n; ++i)
            chunk[size_t(2 * i)] = chunk[size_t(2 * i + 1)] = int16_t(8000 * std::sin(0.05 * double(done + i)));
        ok = sf_writef_short(file, chunk.data(), n) == n;
    }
    return sf_close(file) == 0 && ok;
}

bool WriteLayout()
{
    boost::intrusive_ptr<app::cdlayout::CDLayoutInfo> info(new app::cdlayout::CDLayoutInfo);
    for (int i = 0; i < kFiles; ++i) {
        boost::intrusive_ptr<app::cdlayout::WaveFileInfo> file(new app::cdlayout::WaveFileInfo);
        file->id = uint32_t(i);
        file->absolutePath = zvcore::UTF8to16(gWaves[size_t(i)]);
        info->files.push_back(file);
    }
    for (int t = 0; t < kTracks; ++t) {
        boost::intrusive_ptr<app::cdlayout::CDTrackInfo> track(new app::cdlayout::CDTrackInfo);
        track->fileID = uint32_t(t % kFiles);
        track->title = zvcore::UTF8to16("Track " + std::to_string(t + 1));
        track->pause = 88200;
        info->tracks.push_back(track);
    }
    const auto operation =
        app::CDLayoutSerializer::Instance().CreateExportOperation(zvcore::UTF8to16(gLayout), info, nullptr, false);
    hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal);
    return gRun.PumpUntil([&] { return hbe::AsyncQueueManager::IsIdle(); }) &&
           operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
}

void OpenLayout()
{
    app::CDDocumentFactory factory;
    hbe::ExtendedErrorInfo error;
    const auto layout = factory.DoCreateDocument(new app::AssetSpecifier(zvcore::UTF8to16(gLayout)), error, nullptr);
    // The tracks counted on the sequence: building the layout's records for the count would add
    // work of the check, not of the open, to this side.
    const auto asset = layout ? layout->GetCDAsset() : nullptr;
    const auto sequence = asset ? asset->GetCDSequence() : nullptr;
    gCorrect = gCorrect && sequence && error.GetWarningCount() == 0 && sequence->GetCDTrackCount() == kTracks;
    if (layout)
        layout->SetDocumentReadyForClose();
    gRun.CloseDocuments({});
}

void OpenFilesAlone()
{
    std::vector<boost::intrusive_ptr<app::AssetSpecifier>> specifiers;
    for (const std::string& path : gWaves)
        specifiers.push_back(new app::AssetSpecifier(zvcore::UTF8to16(path)));
    app::DocumentManager::FileErrors errors;
    app::AssetCreationParams params;
    params.createVideoAsset = false;
    app::DocumentManager::Get().OpenFiles(specifiers, true, errors, params, nullptr);
    gCorrect = gCorrect && size_t(std::distance(app::DocumentManager::Get().DocumentBegin(),
                                                app::DocumentManager::Get().DocumentEnd())) == size_t(kFiles);
    gRun.CloseDocuments({});
}

void LayoutBesideFiles(benchmark::State& state)
{
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(OpenLayout, OpenFilesAlone);
    if (!gCorrect) {
        state.SkipWithError("the layout or its files did not open whole");
        return;
    }
    hvbench::Judge(state, pairs, "hvcd_open", hvbench::AtMost(1.2));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    std::string value;
    if (hvbench::TakeOption(&argc, argv, "seconds", value))
        gSeconds = std::max(1.0, std::atof(value.c_str()));
    if (hvbench::TakeOption(&argc, argv, "pairs", value))
        gPairs = std::max(1, std::atoi(value.c_str()));
    if (hvbench::Tiny()) {
        gSeconds = 1;
        gPairs = 1;
    }
    if (!gRun.Start("hv-hvcd-open", {}))
        return 1;
    app::XMLLoader::Load();
    // As start-up registers them.
    app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
    app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
    app::DocumentFactory::Get().RegisterFactoryFunction(u".hvcd", &app::CDDocumentFactory::CreateDocument);
    for (int i = 0; i < kFiles; ++i) {
        gWaves.push_back(gRun.File("source " + std::to_string(i + 1) + ".wav"));
        if (!WriteWave(gWaves.back(), int64_t(gSeconds * kRate))) {
            std::fprintf(stderr, "cannot write %s\n", gWaves.back().c_str());
            gRun.Stop();
            return 1;
        }
    }
    gLayout = gRun.File("layout.hvcd");
    if (!WriteLayout()) {
        std::fprintf(stderr, "cannot write the layout\n");
        gRun.Stop();
        return 1;
    }
    std::printf("layout: %d tracks over %d files of %.0f s each\n", kTracks, kFiles, gSeconds);
    hvbench::Expect("hvcd_open", hvbench::AtMost(1.2));
    benchmark::RegisterBenchmark("hvcd_open", LayoutBesideFiles)
        ->Iterations(hvbench::Pairs(gPairs))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    hvbench::PrintPeakMemory();
    app::XMLLoader::Unload();
    gRun.Stop();
    return hvbench::Finish();
}
