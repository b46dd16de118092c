// The native session file of a generated record: 100 tracks of 100 clips, each clip with fades,
// stretch and three components of 4 parameters of 8 keyframes, each track with fader, mute,
// output and EQ, a rack of two effects with 1 KiB states and two sends. Alternated in one process:
// - writing it through the host's export operation, beside libxml2 serialising its tree of the
//   same file (parsed beforehand) through a plain safe save, as ours writes through the safe save;
// - reading it through ImportFile, beside libxml2 parsing the same file into its tree.
// With --tiny, 2 tracks of 5 clips.
//
// Ends with one RESULT line per goal (hvbench::Finish): session_write and session_read (ours / plain).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "Asset/AssetSpecifier.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "common/BenchCommon.h"
#include "common/PlainXml.h"
#include "common/RunFolder.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hsdk/InterfacePtr.h"
#include "zvcore/threads/Threads.h"

namespace {

namespace fs = std::filesystem;
namespace x = XERCES_CPP_NAMESPACE;
// Fill takes a raw interface pointer and puts it in one of these itself, so calls such as
// track->GetFaderComponent() can be passed to it directly.
template <class T>
using Held = hsdk::InterfacePtr<T>;
using InfoPtr = boost::intrusive_ptr<app::session::SessionInfo>;

// Ours over plain, for writing and reading alike: if libxml2 takes 100 ms, ours may take up to 200
// ms.
const hvbench::Goal kGoal = hvbench::AtMost(2.0);

// Parameter values climb in steps of 0.25, so four parameters get 0, 0.25, 0.5 and 0.75. With
// keyframes at 0 each parameter's list is fetched but nothing is added to it.
void Fill(hses::IEditAudioComponent* component, int parameters, int keyframes, size_t stateBytes)
{
    Held<hses::IEditAudioComponent> c(component);
    c->SetComponentID(u"component");
    c->SetDisplayName(u"Component");
    for (int p = 0; p < parameters; ++p) {
        c->SetParameterValue(uint32_t(p), 0.25f * float(p));
        c->SetParameterName(uint32_t(p), u"Parameter");
        Held<hses::IEditKeyframeList> keys(c->GetParameterKeyframes(uint32_t(p)));
        // Eight keyframes fall at 0, 600, ... 4200, within the clip's duration of 4800, with
        // values from 0 to 0.875.
        for (int k = 0; k < keyframes; ++k)
            keys->AddKeyframe(float(k) / 8.0f, int64_t(k) * 600, 0, 1);
    }
    // A size of 0 makes no SetState call at all, rather than one with an empty state.
    if (stateBytes) {
        const std::vector<uint8_t> state(stateBytes, uint8_t(0x5A));
        c->SetState(state.data(), uint32_t(state.size()));
    }
}

// The clips' keyframes make up the bulk: 3 components of 4 parameters of 8 keyframes are 96 per
// clip, so 100 tracks of 100 clips hold 960,000, and the tiny run's 10 clips hold 960. Nothing is
// random, so each run builds the same content.
InfoPtr MakeRecord(int tracks, int clips)
{
    InfoPtr info(new app::session::SessionInfo);
    // Edits made through this interface land in info, which is what the function returns.
    Held<hses::IEditSession> s = app::CreateEditSession(info, {});
    s->SetSampleRate(48000);
    s->SetChannelCount(2);
    // The ID 1 given here is the one every clip passes to SetFileID. The path is only text in the
    // record: the bench puts no audio there.
    Held<hses::IEditFileInfo>(s->AddFile(1))->SetPath(u"/media/source.wav");
    for (int t = 0; t < tracks; ++t) {
        // Track IDs count from 1 while indexes count from 0.
        Held<hses::IEditAudioTrack> track(s->AddAudioTrack(uint32_t(t + 1)));
        track->SetIndex(uint32_t(t));
        track->SetTrackType(1);
        track->SetName(u"Track");
        Fill(track->GetFaderComponent(), 2, 0, 0);
        Fill(track->GetMuteComponent(), 1, 0, 0);
        Fill(track->GetOutputComponent(), 1, 0, 0);
        Fill(track->GetEQComponent(), 4, 0, 0);
        Held<hses::IEditEffectsRack> rack(track->GetEffectsRack());
        for (int e = 0; e < 2; ++e) {
            Held<hses::IEditEffect> effect(rack->AddEffect());
            effect->SetSlot(uint32_t(e));
            Fill(effect->GetComponent(), 2, 0, 1024);
        }
        Held<hses::IEditSendList> sends(track->GetSendList());
        for (int e = 0; e < 2; ++e) {
            Held<hses::IEditSend> send(sends->AddSend());
            send->SetSendIndex(uint32_t(e));
            // One above the highest audio track ID, 101 for 100 tracks, so no send aims at a track
            // made by this loop.
            send->SetDestinationTrackID(uint32_t(tracks + 1));
            Fill(send->GetSendComponent(), 1, 0, 0);
        }
        for (int c = 0; c < clips; ++c) {
            // Clip IDs start again at 1 on every track, so an ID tells clips apart only within its
            // track.
            Held<hses::IEditAudioClip> clip(track->AddClip(uint32_t(c + 1)));
            clip->SetFileID(1);
            // Clips lie end to end: clip 0 covers 0 to 4800, clip 1 covers 4800 to 9600, with no
            // gap or overlap.
            clip->SetStartTime(int64_t(c) * 4800);
            clip->SetDuration(4800);
            clip->SetName(u"Clip");
            Held<hses::IEditFade>(clip->GetFadeIn())->SetEndTime(100);
            Held<hses::IEditFade>(clip->GetFadeOut())->SetEndTime(200);
            Held<hses::IEditStretch> stretch(clip->GetStretch());
            stretch->SetMode(1);
            stretch->SetRatio(1.5);
            Fill(clip->GetVolumeComponent(), 4, 8, 0);
            Fill(clip->GetMuteComponent(), 4, 8, 0);
            Fill(clip->GetOutputComponent(), 4, 8, 0);
        }
    }
    return info;
}

// Looked up on the first call and kept, so later timed turns do not repeat the lookup. Export and
// import must use the same handler, hence the one function for both.
const zvcore::utility::Guid& Native()
{
    static const zvcore::utility::Guid id = app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native);
    return id;
}

bool WriteOurs(const InfoPtr& info, const fs::path& path)
{
    const auto operation = app::SessionHost::Instance().CreateExportOperation(
        zvcore::UTF8to16(path.string()), Native(), info, hbe::ExportConstants::kExportType_Save, false);
    // The status is read as soon as ProcessStart returns, so an operation that has not completed
    // by then counts as a failed write.
    return operation && operation->ProcessStart(true) &&
           operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
}

// Returns the number of clips imported, or 0 when the import fails, so the caller notices a partly
// read file too. The record is new on each call, which keeps counts from adding up over the turns,
// and its destruction falls within the timed call.
size_t ReadOurs(const fs::path& path)
{
    const InfoPtr info(new app::session::SessionInfo);
    hbe::ExtendedErrorInfo errors;
    if (app::SessionHost::Instance().ImportFile(new app::AssetSpecifier(zvcore::UTF8to16(path.string())), Native(), info,
                                                errors, {}, {}) != 0)
        return 0;
    size_t clips = 0;
    for (const auto& track : info->audioTracks)
        clips += track->clips.size();
    return clips;
}

// The tree is local, so freeing it is timed as well, as freeing the record is in ReadOurs.
size_t ParsePlain(const fs::path& path)
{
    hvbench::PlainXml tree;
    return tree.Parse(path) ? 1 : 0;
}

// Shared by both benchmarks. The constructor fills only the record and its clip count; Get() adds
// the paths and the parsed tree.
struct Fixture {
    InfoPtr record;
    size_t clips = 0;
    fs::path ours, plain, reference;
    hvbench::PlainXml parsed;

    Fixture()
    {
        const int tracks = hvbench::Size(100, 2), clipsPerTrack = hvbench::Size(100, 5);
        record = MakeRecord(tracks, clipsPerTrack);
        clips = size_t(tracks) * size_t(clipsPerTrack);
    }
};

fs::path gFolder;
std::unique_ptr<Fixture> gFixture;

// Builds the fixture on first use, before the calling benchmark starts its timed loop, so either
// benchmark can run alone.
Fixture& Get()
{
    if (!gFixture) {
        gFixture = std::make_unique<Fixture>();
        gFixture->ours = gFolder / "ours.hvsx";
        gFixture->plain = gFolder / "plain.xml";
        gFixture->reference = gFolder / "reference.hvsx";
        // Must come before the parse, which reads this file. The outcome of neither call is tested
        // here: SessionWrite looks for an empty tree and SessionRead compares clip counts.
        WriteOurs(gFixture->record, gFixture->reference);
        gFixture->parsed.Parse(gFixture->reference);
    }
    return *gFixture;
}

void SessionWrite(benchmark::State& state)
{
    Fixture& f = Get();
    if (f.parsed.Empty()) {
        state.SkipWithError("the reference file does not parse");
        return;
    }
    hvbench::Alternation pairs;
    bool correct = true;
    for (auto _ : state) {
        // Reset each turn, so a success from an earlier turn cannot hide a failure.
        bool a = false, b = false;
        pairs.Run([&] { a = WriteOurs(f.record, f.ours); }, [&] { b = f.parsed.Save(f.plain); });
        correct = correct && a && b;
    }
    // Returning here keeps a ratio that includes failed writes from being judged.
    if (!correct) {
        state.SkipWithError("a write failed");
        return;
    }
    hvbench::Judge(state, pairs, "session_write", kGoal);
}

void SessionRead(benchmark::State& state)
{
    Fixture& f = Get();
    hvbench::Alternation pairs;
    bool correct = true;
    for (auto _ : state) {
        size_t a = 0, b = 0;
        pairs.Run([&] { a = ReadOurs(f.reference); }, [&] { b = ParsePlain(f.reference); });
        // The full run expects 10,000 clips and the tiny one 10. Both sides read the reference
        // file, which SessionWrite never overwrites.
        correct = correct && a == f.clips && b == 1;
    }
    if (!correct) {
        state.SkipWithError("a read failed");
        return;
    }
    hvbench::Judge(state, pairs, "session_read", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    gFolder = hvbench::MakeRunFolder("session_file");
    if (gFolder.empty())
        return 1;
    const fs::path plugins = gFolder / "app" / "Plug-Ins" / "Session";
    fs::create_directories(plugins);
    fs::copy_file(HV_NATIVE_SESSION_MODULE, plugins / "NativeSession.hses");
    // The final 1 replaces a value inherited from the shell. Both variables and the copied module
    // are in place before the settings and the host are initialised.
    setenv("HV_APP_DIR", (gFolder / "app").c_str(), 1);
    setenv("HV_PREFS_DIR", (gFolder / "prefs").c_str(), 1);
    zvcore::threads::RegisterMainThread();
    // Xerces must be initialised before any other use of it and terminated after the last.
    x::XMLPlatformUtils::Initialize();
    app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
    app::SessionHost::Instance().Initialize(nullptr, {});
    // These names must match the ones given to Judge in the two benchmarks.
    hvbench::Expect("session_write", kGoal);
    hvbench::Expect("session_read", kGoal);
    hvbench::RegisterPairs("SessionWrite", SessionWrite, 5, benchmark::kMillisecond);
    hvbench::RegisterPairs("SessionRead", SessionRead, 5, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    // Kept in a variable so that the teardown still runs before the program returns it.
    const int status = hvbench::Finish();
    // The global would otherwise live until after main, releasing its record when the host, the
    // settings and Xerces are already shut down.
    gFixture.reset();
    app::SessionHost::Instance().Terminate();
    app::ApplicationSettings::Get().Terminate(app::ApplicationSettings::ApplicationSettingsFile, false);
    x::XMLPlatformUtils::Terminate();
    std::error_code ignored;
    // With an error code passed in, a folder that cannot be removed neither throws nor changes the
    // exit status.
    fs::remove_all(gFolder, ignored);
    hvbench::PrintPeakMemory();
    return status;
}
