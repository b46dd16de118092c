// Opening native session files of 10,000 and 30,000 audio tracks, each with one clip over one of
// 10 generated 48 kHz 16-bit stereo WAV files (read in place), a bus and the master, through the
// session opener (SessionOpener::DoCreateDocument: the file read by the native module, its files
// opened, every track and clip built into a multitrack document). The two sizes alternate; each
// lets go of what it made outside its timing. Opening is linear in tracks when the larger takes
// at most 4x the smaller's time (3x is the size ratio). Then each is opened once more, measured
// for the memory the open takes beyond what was resident, printed beside its file's size; the
// memory is linear in tracks when the larger takes at most 3.3x the smaller's, and bounded by the
// file when the larger open's peak growth over what was resident before it is at most 8x its file.
//
// Options: --pairs=N (default 3); --tiny: 100 and 300 tracks, one pair, a smoke run.
//
// Prints the sessions' sizes, each open's memory over its file's size and the peak memory, then
// ends with the lines
// `RESULT open_30k_over_10k_tracks ratio=<t30k/t10k> goal=<=4.0 <met|MISSED>`,
// `RESULT open_30k_memory_over_10k ratio=<MB30k/MB10k> goal=<=3.3 <met|MISSED>` and
// `RESULT open_30k_memory_over_file ratio=<MB30k/file MB> goal=<=8 <met|MISSED>`.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "Document/DocumentFactory.h"
#include "DocumentUtils/DocumentUtils.h"
#include "MediaTestFiles.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/XMLLoader.h"
#include "Session/SessionOpener.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/ExternalTool.h"
#include "common/RunFolder.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MultitrackSequence.h"

namespace {

namespace fs = std::filesystem;
namespace x = XERCES_CPP_NAMESPACE;
template <class T>
using Ptr = boost::intrusive_ptr<T>;
using namespace app::session;

constexpr int kRate = 48000;
constexpr int64_t kClipFrames = kRate / 2;
constexpr int kFiles = 10;
constexpr uint32_t kMasterId = 1, kBusId = 2;
const hvbench::Goal kTimeGoal = hvbench::AtMost(4.0);
const hvbench::Goal kMemoryGoal = hvbench::AtMost(3.3);
const hvbench::Goal kFileMemoryGoal = hvbench::AtMost(8.0);

hvbench::DocumentBenchRun gRun;
int gPairs = 3;

struct Session {
    int tracks = 0;
    std::string path;
};
Session gSmall, gLarge;

Ptr<AudioTrackInfo> AddTrack(SessionInfo& info, uint32_t id, TrackType type, uint32_t index, const std::string& name)
{
    Ptr<AudioTrackInfo> track(new AudioTrackInfo);
    track->id = id;
    track->trackType = type;
    track->index = index;
    track->parameter.name = zvcore::UTF8to16(name);
    track->audio.channelCount = 2;
    info.audioTracks.push_back(track);
    return track;
}

Ptr<SessionInfo> MakeRecord(const std::vector<std::string>& files, int tracks)
{
    Ptr<SessionInfo> info(new SessionInfo);
    info->sampleRate = kRate;
    info->masterChannels = zvmediatypes::CreateStereoChannelLayout();
    for (size_t f = 0; f < files.size(); ++f) {
        Ptr<WaveFileInfo> file(new WaveFileInfo);
        file->fileId = uint32_t(f + 1);
        file->path = zvcore::UTF8to16(files[f]);
        info->files.push_back(file);
    }
    for (int t = 0; t < tracks; ++t) {
        const auto track = AddTrack(*info, uint32_t(100 + t), kTrackType_AudioClip, uint32_t(t + 1),
                                    "Track " + std::to_string(t + 1));
        track->audio.outputTrackId = t % 2 ? kBusId : kMasterId;
        Ptr<ClipInfo> clip(new ClipInfo);
        clip->fileId = uint32_t(t % kFiles + 1);
        clip->startTime = int64_t(t % 7) * kClipFrames;
        clip->duration = kClipFrames;
        clip->name = zvcore::UTF8to16("Clip " + std::to_string(t + 1));
        track->clips.push_back(clip);
    }
    AddTrack(*info, kBusId, kTrackType_Bus, uint32_t(tracks + 1), "Bus")->audio.outputTrackId = kMasterId;
    AddTrack(*info, kMasterId, kTrackType_Master, uint32_t(tracks + 2), "Master");
    info->duration = 8 * kClipFrames;
    return info;
}

bool WriteSession(const Ptr<SessionInfo>& info, const std::string& path)
{
    const auto operation = app::SessionHost::Instance().CreateExportOperation(
        zvcore::UTF8to16(path), app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native), info,
        hbe::ExportConstants::kExportType_Save, false);
    return operation && operation->ProcessStart(true) &&
           operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
}

/// The clip tracks and clips of an opened document.
std::pair<int, int> Count(const Ptr<app::MultitrackDocument>& document)
{
    int tracks = 0, clips = 0;
    const auto group = document->GetMultitrackSequence()->GetAudioTrackGroup();
    for (auto it = group->TrackBegin(); it != group->TrackEnd(); ++it)
        if (const auto track = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(*it)) {
            ++tracks;
            clips += int(track->Count());
        }
    return {tracks, clips};
}

/// Opens the session; empty when it opened whole, else what was wrong.
std::string Open(const Session& session, Ptr<app::MultitrackDocument>& document)
{
    hbe::ExtendedErrorInfo error;
    app::session::SessionOpener opener;
    document = opener.DoCreateDocument(new app::AssetSpecifier(zvcore::UTF8to16(session.path)), error, nullptr);
    if (!document)
        return "it did not open: " + zvcore::UTF16to8(error.GetErrorText());
    const auto [tracks, clips] = Count(document);
    if (error.GetWarningCount() != 0 || tracks != session.tracks || clips != session.tracks)
        return "it opened with " + std::to_string(tracks) + " tracks and " + std::to_string(clips) + " clips";
    return {};
}

void Close(Ptr<app::MultitrackDocument>& document)
{
    if (document)
        document->SetDocumentReadyForClose();
    document.reset();
    gRun.CloseDocuments({});
}

void OpenLargeOverSmall(benchmark::State& state)
{
    hvbench::Alternation pairs;
    std::string failure;
    for (auto _ : state) {
        Ptr<app::MultitrackDocument> large, small;
        std::string largeFailure, smallFailure;
        pairs.Run([&] { largeFailure = Open(gLarge, large); }, [&] { smallFailure = Open(gSmall, small); });
        if (failure.empty() && !(largeFailure + smallFailure).empty())
            failure = largeFailure.empty() ? smallFailure : largeFailure;
        Close(large);
        Close(small);
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "a session did not open whole: %s\n", failure.c_str());
        state.SkipWithError("a session did not open whole");
        return;
    }
    hvbench::Judge(state, pairs, "open_30k_over_10k_tracks", kTimeGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    std::string value;
    if (hvbench::TakeOption(&argc, argv, "pairs", value))
        gPairs = std::max(1, std::atoi(value.c_str()));
    gSmall.tracks = hvbench::Size(10000, 100);
    gLarge.tracks = 3 * gSmall.tracks;
    if (!gRun.Start("hv-session-tracks", {}))
        return 1;
    // The native session module, from the run's own application folder.
    const fs::path plugins = gRun.Folder() / "app" / "Plug-Ins" / "Session";
    std::error_code failed;
    fs::create_directories(plugins, failed);
    fs::copy_file(HV_NATIVE_SESSION_MODULE, plugins / "NativeSession.hses", failed);
    if (failed) {
        std::fprintf(stderr, "cannot install the native session module: %s\n", failed.message().c_str());
        gRun.Stop();
        return 1;
    }
    setenv("HV_APP_DIR", (gRun.Folder() / "app").c_str(), 1);
    x::XMLPlatformUtils::Initialize();
    app::XMLLoader::Load();
    const auto takeDown = [] {
        app::SessionHost::Instance().Terminate();
        app::XMLLoader::Unload();
        x::XMLPlatformUtils::Terminate();
        gRun.Stop();
    };
    if (!app::SessionHost::Instance().Initialize(nullptr, {})) {
        std::fprintf(stderr, "the session host does not start\n");
        takeDown();
        return 1;
    }
    // As start-up registers them.
    app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
    app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
    std::vector<std::string> files;
    for (int f = 0; f < kFiles; ++f) {
        files.push_back(gRun.File("source " + std::to_string(f + 1) + ".wav"));
        if (!mediatest::WriteSoundFile(files.back(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, kRate)) {
            std::fprintf(stderr, "cannot write %s\n", files.back().c_str());
            takeDown();
            return 1;
        }
    }
    for (Session* session : {&gSmall, &gLarge}) {
        session->path = gRun.File("Session " + std::to_string(session->tracks) + ".hvsx");
        if (!WriteSession(MakeRecord(files, session->tracks), session->path)) {
            std::fprintf(stderr, "cannot write the session of %d tracks\n", session->tracks);
            takeDown();
            return 1;
        }
        std::printf("session: %d tracks of one clip over %d files, %ju bytes\n", session->tracks, kFiles,
                    uintmax_t(fs::file_size(session->path)));
    }
    hvbench::Expect("open_30k_over_10k_tracks", kTimeGoal);
    hvbench::Expect("open_30k_memory_over_10k", kMemoryGoal);
    hvbench::Expect("open_30k_memory_over_file", kFileMemoryGoal);
    benchmark::RegisterBenchmark("open_30k_over_10k_tracks", OpenLargeOverSmall)
        ->Iterations(hvbench::Pairs(gPairs))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    // The memory of each open alone, beyond what was resident before it: what the earlier opens
    // freed goes back to the system first, so that the open's own use counts.
    double taken[2] = {0, 0}, overFile[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        const Session& session = s == 0 ? gSmall : gLarge;
        malloc_trim(0);
        Ptr<app::MultitrackDocument> document;
        std::string failure;
        const hvbench::Measured measured = hvbench::MeasureOwn([&] { failure = Open(session, document); });
        Close(document);
        if (!failure.empty()) {
            std::fprintf(stderr, "the session of %d tracks did not open whole: %s\n", session.tracks, failure.c_str());
            break;
        }
        taken[s] = measured.peakMB;
        const double fileMB = double(fs::file_size(session.path)) / (1024.0 * 1024.0);
        overFile[s] = measured.peakMB / fileMB;
        std::printf("open of %d tracks: %.0f MB taken for a file of %.1f MB (%.1f times its size, %.1f KB a track)\n",
                    session.tracks, measured.peakMB, fileMB, measured.peakMB / fileMB,
                    measured.peakMB * 1024.0 / session.tracks);
    }
    if (taken[0] > 0 && taken[1] > 0)
        hvbench::Record("open_30k_memory_over_10k", taken[1] / taken[0], kMemoryGoal);
    if (overFile[1] > 0)
        hvbench::Record("open_30k_memory_over_file", overFile[1], kFileMemoryGoal);
    hvbench::PrintPeakMemory();
    takeDown();
    return hvbench::Finish();
}
