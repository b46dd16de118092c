// Opening a native session file of 100 audio tracks of 100 clips each, a bus and the master, over
// 100 generated 48 kHz 16-bit stereo WAV files (read in place: no audio is decoded), through the
// session opener (SessionOpener::DoCreateDocument: the file read by the native module, its files
// opened, every track and clip built into a multitrack document), beside libxml2 parsing the same
// file into its tree. The sides alternate; each lets go of what it made outside its timing, and the
// heap merges what they let go before the next pair.
// Goal open / parse at most 4.0: building the document costs little beyond reading its XML.
// Then one track of many clips: a session of one track of 40,000 clips and one of 10,000 (over
// the same files), each opened as above, alternated. Goal: the 40,000-clip open over the
// 10,000-clip one at most 4.5, opening linear in the clips of a track.
//
// Options: --pairs=N (default 5); --tiny: 2 tracks of 5 clips over 5 files, one track of 400 clips
// beside one of 100, one pair, a smoke run.
//
// Prints the peak memory, then ends with the lines
// `RESULT session_open ratio=<open/parse> goal=<=4.0 <met|MISSED>` and
// `RESULT open_40k_over_10k ratio=<40k/10k> goal=<=4.5 <met|MISSED>`.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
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
#include "common/PlainXml.h"
#include "common/DocumentBenchRun.h"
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
constexpr int64_t kFileFrames = kRate; // one second each
constexpr int64_t kClipFrames = kRate / 2;
constexpr uint32_t kMasterId = 1, kBusId = 2;
const hvbench::Goal kGoal = hvbench::AtMost(4.0);

hvbench::DocumentBenchRun gRun;
int gPairs = 5;
int gTracks = 100, gClipsPerTrack = 100, gFiles = 100;
int gLongClips = 10000; // the shorter of the two long tracks; the other holds four times as many
std::string gSession, gLong, gLonger;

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

Ptr<SessionInfo> MakeRecord(const std::vector<std::string>& files, int tracks, int clipsPerTrack)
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
        for (int c = 0; c < clipsPerTrack; ++c) {
            Ptr<ClipInfo> clip(new ClipInfo);
            clip->index = uint32_t(c);
            clip->fileId = uint32_t((t + c) % gFiles + 1);
            clip->startTime = int64_t(c) * kClipFrames;
            clip->duration = kClipFrames;
            clip->name = zvcore::UTF8to16("Clip " + std::to_string(c + 1));
            track->clips.push_back(clip);
        }
    }
    AddTrack(*info, kBusId, kTrackType_Bus, uint32_t(tracks + 1), "Bus")->audio.outputTrackId = kMasterId;
    AddTrack(*info, kMasterId, kTrackType_Master, uint32_t(tracks + 2), "Master");
    info->duration = int64_t(clipsPerTrack) * kClipFrames;
    return info;
}

bool WriteSession(const Ptr<SessionInfo>& info, const std::string& path)
{
    const auto operation = app::SessionHost::Instance().CreateExportOperation(
        zvcore::UTF8to16(path), app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native),
        info, hbe::ExportConstants::kExportType_Save, false);
    return operation && operation->ProcessStart(true) &&
           operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
}

/// The clip tracks and clips of an opened document.
std::pair<size_t, size_t> Count(const Ptr<app::MultitrackDocument>& document)
{
    size_t tracks = 0, clips = 0;
    const auto group = document->GetMultitrackSequence()->GetAudioTrackGroup();
    for (auto it = group->TrackBegin(); it != group->TrackEnd(); ++it)
        if (const auto track = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(*it)) {
            ++tracks;
            clips += track->Count();
        }
    return {tracks, clips};
}

void SessionOpen(benchmark::State& state)
{
    hvbench::Alternation pairs;
    bool correct = true;
    std::string failure;
    for (auto _ : state) {
        Ptr<app::MultitrackDocument> document;
        hbe::ExtendedErrorInfo error;
        hvbench::PlainXml plain;
        bool parsed = false;
        pairs.Run(
            [&] {
                app::session::SessionOpener opener;
                document = opener.DoCreateDocument(new app::AssetSpecifier(zvcore::UTF8to16(gSession)), error, nullptr);
            },
            [&] { parsed = plain.Parse(gSession); });
        if (!document) {
            correct = false;
            failure = zvcore::UTF16to8(error.GetErrorText());
        } else {
            const auto [tracks, clips] = Count(document);
            correct = correct && error.GetWarningCount() == 0 && tracks == size_t(gTracks) &&
                      clips == size_t(gTracks) * size_t(gClipsPerTrack);
            document->SetDocumentReadyForClose();
            document.reset();
        }
        correct = correct && parsed;
        plain.Clear();
        gRun.CloseDocuments({});
        // What the two sides let go is merged back in the heap here, untimed: left in the heap's
        // lists of small free chunks, it is merged by the next large allocation, which is then the
        // next turn's (a process that opens a session has no such lists to merge).
        malloc_trim(0);
    }
    if (!correct) {
        std::fprintf(stderr, "the session did not open whole: %s\n", failure.c_str());
        state.SkipWithError("the session did not open whole, or its file did not parse");
        return;
    }
    hvbench::Judge(state, pairs, "session_open", kGoal);
}

/// The session of the file opened, and whether it holds one clip track of `clips` clips.
bool OpenLongTrack(const std::string& path, size_t clips)
{
    hbe::ExtendedErrorInfo error;
    app::session::SessionOpener opener;
    Ptr<app::MultitrackDocument> document =
        opener.DoCreateDocument(new app::AssetSpecifier(zvcore::UTF8to16(path)), error, nullptr);
    if (!document)
        return false;
    const auto [tracks, held] = Count(document);
    document->SetDocumentReadyForClose();
    return tracks == 1 && held == clips && error.GetWarningCount() == 0;
}

void OneLongTrack(benchmark::State& state)
{
    hvbench::Alternation pairs;
    bool correct = true;
    for (auto _ : state) {
        bool a = false, b = false;
        pairs.Run([&] { a = OpenLongTrack(gLonger, size_t(gLongClips) * 4); },
                  [&] { b = OpenLongTrack(gLong, size_t(gLongClips)); });
        correct = correct && a && b;
        gRun.CloseDocuments({});
    }
    if (!correct) {
        state.SkipWithError("a long track did not open whole");
        return;
    }
    hvbench::Judge(state, pairs, "open_40k_over_10k", hvbench::AtMost(4.5));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    std::string value;
    if (hvbench::TakeOption(&argc, argv, "pairs", value))
        gPairs = std::max(1, std::atoi(value.c_str()));
    gTracks = hvbench::Size(100, 2);
    gClipsPerTrack = hvbench::Size(100, 5);
    gFiles = hvbench::Size(100, 5);
    if (!gRun.Start("hv-session-open", {}))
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
    for (int f = 0; f < gFiles; ++f) {
        files.push_back(gRun.File("source " + std::to_string(f + 1) + ".wav"));
        if (!mediatest::WriteSoundFile(files.back(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, kFileFrames)) {
            std::fprintf(stderr, "cannot write %s\n", files.back().c_str());
            takeDown();
            return 1;
        }
    }
    gSession = gRun.File("Session.hvsx");
    gLong = gRun.File("Long.hvsx");
    gLonger = gRun.File("Longer.hvsx");
    gLongClips = hvbench::Size(10000, 100);
    if (!WriteSession(MakeRecord(files, gTracks, gClipsPerTrack), gSession) ||
        !WriteSession(MakeRecord(files, 1, gLongClips), gLong) ||
        !WriteSession(MakeRecord(files, 1, gLongClips * 4), gLonger)) {
        std::fprintf(stderr, "cannot write the session\n");
        takeDown();
        return 1;
    }
    std::printf("session: %d tracks of %d clips over %d files, %ju bytes\n", gTracks, gClipsPerTrack, gFiles,
                uintmax_t(fs::file_size(gSession)));
    hvbench::Expect("session_open", kGoal);
    benchmark::RegisterBenchmark("session_open", SessionOpen)
        ->Iterations(hvbench::Pairs(gPairs))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    hvbench::Expect("open_40k_over_10k", hvbench::AtMost(4.5));
    benchmark::RegisterBenchmark("open_40k_over_10k", OneLongTrack)
        ->Iterations(hvbench::Pairs(gPairs))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    hvbench::PrintPeakMemory();
    takeDown();
    return hvbench::Finish();
}
