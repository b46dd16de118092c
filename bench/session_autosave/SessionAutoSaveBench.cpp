// The crash-recovery copy auto-save writes of an open session, on the main thread: a generated
// session of 100 clip tracks of 100 clips, every clip with its volume, mute and output components
// and 10 volume keyframes, saved by the crash-recovery client (the snapshot into the session
// records, then the native session file in the recovery folder through the host's export
// operation, which writes through the safe save). Beside it, alternated, libxml2 serialising its
// tree of the same copy (parsed beforehand) to a file through a plain safe save. With --tiny, 2
// tracks of 5 clips.
//
// Ends with one RESULT line per goal (hvbench::Finish): autosave_copy (ours / plain) and
// autosave_copy_budget (our median milliseconds / 50).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <xercesc/util/PlatformUtils.hpp>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "Recovery/CrashRecoveryManager.h"
#include "Session/CrashRecoveryClient.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionUIState.h"
#include "common/BenchCommon.h"
#include "common/PlainXml.h"
#include "common/RunFolder.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioParam.h"
#include "hbe/AudioParams.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hvc/KeyframeContainer.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

namespace fs = std::filesystem;
namespace x = XERCES_CPP_NAMESPACE;

const hvbench::Goal kGoal = hvbench::AtMost(2.0);
const hvbench::Goal kBudget = hvbench::AtMost(1.0);
constexpr double kBudgetMs = 50.0;
constexpr int64_t kClipLength = 4800;
constexpr size_t kKeyframesPerClip = 10;

/// The crash-recovery client with its save in reach.
class CopyClient : public app::CrashRecoveryClient {
public:
    using CrashRecoveryClient::DoSaveDocument;
};

/// The session of the snapshot bench, saved (so it gets a copy) in the run folder.
boost::intrusive_ptr<app::MultitrackDocument> MakeSession(const fs::path& path, size_t trackCount, size_t clipsPerTrack)
{
    const auto document = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(zvcore::UTF8to16(path.string())),
                                                             48000, zvmediatypes::CreateStereoChannelLayout(), false);
    const auto sequence = document->GetMultitrackSequence();
    const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    for (size_t t = 0; t < trackCount; ++t) {
        auto track = hbe::AudioClipTrack::Create(format, u"Track " + zvcore::UTF8to16(std::to_string(t + 1)));
        sequence->InsertAudioClipTrack(track, 1000, false);
        for (size_t c = 0; c < clipsPerTrack; ++c) {
            const int64_t start = int64_t(c) * kClipLength;
            auto clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + kClipLength, 0, format, nullptr);
            clip->SetName(u"Clip");
            hvc::KeyframeSet keyframes;
            for (size_t k = 0; k < kKeyframesPerClip; ++k)
                keyframes.emplace_hint(keyframes.end(), float(k % 7) / 7.0f,
                                       int64_t(k) * (kClipLength / int64_t(kKeyframesPerClip)));
            clip->GetVolumeComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes(keyframes);
            sequence->AddAudioSourceSequenceClip(clip, track, true, false);
        }
    }
    return document;
}

fs::path gFolder;
double gCopyMs = 0.0;

void AutoSaveCopy(benchmark::State& state)
{
    const auto session = MakeSession(gFolder / "Song.hvsx", hvbench::Size(size_t(100), size_t(2)),
                                     hvbench::Size(size_t(100), size_t(5)));
    const boost::intrusive_ptr<CopyClient> client(new CopyClient);
    const boost::intrusive_ptr<app::session::SessionUIState> view(new app::session::SessionUIState);
    // The first copy names the file and gives the plain side its elements.
    if (!client->DoSaveDocument(session, view, true) || !session->GetAutoSaveFile().Exists()) {
        state.SkipWithError("the crash-recovery copy was not written");
        session->SetDocumentReadyForClose();
        return;
    }
    hvbench::PlainXml reference;
    if (!reference.Parse(session->GetAutoSaveFile().NativePath())) {
        state.SkipWithError("the copy does not parse");
        session->SetDocumentReadyForClose();
        return;
    }
    const fs::path plain = gFolder / "plain.xml";
    hvbench::Alternation pairs;
    bool correct = true;
    for (auto _ : state) {
        bool a = false, b = false;
        // A first save each time: the client writes whether or not the history moved.
        pairs.Run([&] { a = client->DoSaveDocument(session, view, true); },
                  [&] { b = reference.Save(plain); });
        correct = correct && a && b;
    }
    session->SetDocumentReadyForClose();
    if (!correct) {
        state.SkipWithError("a write failed");
        return;
    }
    gCopyMs = pairs.MedianA() * 1000.0;
    hvbench::Judge(state, pairs, "autosave_copy", kGoal);
    hvbench::Record("autosave_copy_budget", gCopyMs / kBudgetMs, kBudget);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    gFolder = hvbench::MakeRunFolder("session_autosave");
    if (gFolder.empty())
        return 1;
    const fs::path plugins = gFolder / "app" / "Plug-Ins" / "Session";
    fs::create_directories(plugins);
    fs::create_directories(gFolder / "recovery");
    fs::copy_file(HV_NATIVE_SESSION_MODULE, plugins / "NativeSession.hses");
    setenv("HV_APP_DIR", (gFolder / "app").c_str(), 1);
    setenv("HV_PREFS_DIR", (gFolder / "prefs").c_str(), 1);
    zvcore::threads::RegisterMainThread();
    x::XMLPlatformUtils::Initialize();
    app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
    app::SessionHost::Instance().Initialize(nullptr, {});
    app::CrashRecoveryManager::GetInstance().Initialize(
        zvcore::filesupport::Dir(zvcore::UTF8to16((gFolder / "recovery").string())));
    hvbench::Expect("autosave_copy", kGoal);
    hvbench::Expect("autosave_copy_budget", kBudget);
    hvbench::RegisterPairs("AutoSaveCopy", AutoSaveCopy, 9, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    std::printf("crash-recovery copy of the session: %.1f ms\n", gCopyMs);
    const int status = hvbench::Finish();
    app::SessionHost::Instance().Terminate();
    app::ApplicationSettings::Get().Terminate(app::ApplicationSettings::ApplicationSettingsFile, false);
    x::XMLPlatformUtils::Terminate();
    std::error_code ignored;
    fs::remove_all(gFolder, ignored);
    hvbench::PrintPeakMemory();
    return status;
}
