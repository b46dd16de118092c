// Recording into a session through the real transport, its player and the device's clock: the
// input fed from a WAV file reaches the armed tracks' clips, and the stop commits or discards them.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "AsyncTestOperations.h"
#include "MediaTestFiles.h"
#include "MultitrackDocumentTestAccess.h"
#include "PlayerStepping.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "Constants/PropertyListKeys.h"
#include "Recovery/CrashRecoveryManager.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Recording/RecordingHelper.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/ActivePlayerManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/TrackMixdownOperation.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioInput.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/debug/DebugDatabase.h"
#include "zvcore/debug/DebugMonitor.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"
#include "zvundo/Action.h"

namespace {

namespace fs = std::filesystem;
using namespace sessiontest;
using app::DocumentManager;
using app::Transport;

// At 48000 frames a second the recorded region starts at 0.1 s and lasts 0.2 s, so it ends at
// frame 4800 + 9600 = 14400.
constexpr int64_t kStart = 4800;
constexpr int64_t kLength = 9600;
constexpr int32_t kMissingPort = 7;

float Fed(int64_t frame, int channel) { return float((frame * 3 + channel * 7) % 1000) / 1000.0f - 0.5f; }

// Reads the clip's whole source from its frame 0, whatever part of it the clip plays. After two
// loop passes the result is therefore longer than the clip.
std::vector<float> ClipAudio(const ClipPtr& clip, int channel)
{
    const boost::intrusive_ptr<hbe::AudioSourceSequence> source = clip->GetTrueAudioSourceSequence();
    std::vector<float> samples(size_t(source ? source->GetDuration() : 0));
    // A clip without a source ends here with an empty vector, before the null pointer would be
    // used below.
    if (samples.empty())
        return samples;
    hbe::AudioSelection audio;
    source->CopyAllBlocksInTimeRange(audio, 0, source->GetDuration());
    audio[unsigned(channel)].ReadSamples(0, int64_t(samples.size()), samples.data());
    return samples;
}

std::vector<ClipPtr> ClipsOf(const TrackPtr& track)
{
    std::vector<ClipPtr> clips;
    for (auto it = track->ClipBegin(); it != track->ClipEnd(); ++it)
        clips.push_back(boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(*it));
    return clips;
}

/// An active session of three armed tracks (the third on a port the device lacks), the device at
/// the session's rate with a stereo input port 1 fed from a WAV file.
class PunchRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.sampleRate = 48000;
        zvaudiodevice::InstallDevice(&device);
        // The recorded length of 9600 is no multiple of 500: 19 periods cover 9500 frames and a
        // twentieth has only 100 left to take. The end of the region thus falls inside a period,
        // and the exact lengths checked later prove that the rest is cut off.
        zvaudiodevice::SetFramesPerCallback(500);
        zvaudiodevice::SetDevicePorts(
            true, {new zvaudiodevice::DevicePort(1, u"In", true, 2,
                                                 {{zvmediatypes::kAudioChannel_Left, 0}, {zvmediatypes::kAudioChannel_Right, 1}})});
        // The file is written as 32-bit float, so the samples come back unchanged and the tests
        // can compare them with Fed by plain equality. Its 48000 frames also cover the second loop
        // pass, which reads up to 24050 + 9600 = 33650.
        ASSERT_TRUE(mediatest::WriteSoundFile(input_.string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000, Fed));
        ASSERT_TRUE(zvaudiodevice::SetInputFile(input_.string()));

        session_ = NewSession(96000, u"Punch.hvsx");
        for (int32_t port : {1, 1, kMissingPort}) {
            const TrackPtr track = AddTrack(session_);
            track->SetInputPortID(port);
            track->ArmForRecord(true);
            tracks_.push_back(track);
        }
        DocumentManager::Get().AddDocuments({session_});
        // Recording goes to the active session, so this has to come before a test calls Record.
        // The player checked on the next line is the one the later steps drive.
        DocumentManager::Get().SetActiveDocument(session_);
        ASSERT_TRUE(Transport::Get().GetPlayer());
    }

    void TearDown() override
    {
        // The debug database is shared by the whole process. Clearing the switches here keeps them
        // from reaching the next test, even when a failed assertion left the razor test early.
        for (const char* name : {"app.RazorAtEditBoundariesAndKeep", "app.RazorAtEditBoundariesAndDelete"})
            zvcore::debug::DebugDatabase::Instance().RemoveValue(name);
        Transport::Get().Stop();
        DocumentManager& manager = DocumentManager::Get();
        manager.SetActiveDocument(nullptr);
        // The list is a copy of the manager's range, so the manager can change its own container
        // while it removes the documents.
        manager.RemoveDocuments(DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
        Transport::Get().SetPlayer(nullptr, nullptr);
        hbe::ActivePlayerManager::Get().SetActivePlayer(nullptr);
        zvaudiodevice::ClearInputFile();
        zvaudiodevice::SetDevicePorts(true, {});
        zvaudiodevice::SetFramesPerCallback(512);
        session_->SetDocumentReadyForClose();
        // Work that the stop and the removals left on the main thread's queue runs now, while the
        // fixture's members still exist.
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }

    /// Runs device periods one at a time, pumping the main thread, until `done` or a bound.
    bool RunPeriodsUntil(const std::function<bool()>& done, int maxPeriods = 2000)
    {
        // The bound keeps a condition that never comes true from hanging the test. The default of
        // 2000 periods of 500 frames is a million frames, far more than a pass over the session
        // needs.
        return hbetest::StepPlayerUntil(Transport::Get().GetPlayer(), done, maxPeriods);
    }
    bool RunToStop()
    {
        const boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
        return RunPeriodsUntil([&] { return player->IsStopped(); });
    }

    /// Records [kStart, kStart + kLength) of the selection; the player stops at its end.
    void RecordSelection()
    {
        Transport& transport = Transport::Get();
        // The player starts exactly at the region's start, so the first input frame of the file
        // becomes the first frame of the clip. The checks against Fed(i, c) rely on this.
        transport.GetPlayer()->SetPosition(kStart);
        transport.SetSelectionRange(kStart, kLength, true);
        // A fatal assertion in a helper returns from the helper only. The calling test goes on, so
        // its own checks have to notice that no recording started.
        ASSERT_TRUE(transport.Record());
    }

    // Gives the name of the step that Undo would take back next, or an empty string when there is
    // nothing to undo.
    zvcore::UTF16String NewestEntry() const
    {
        const boost::intrusive_ptr<zvundo::Action> entry = session_->GetUndoer()->CouldUndoAction();
        return entry ? entry->GetActionString() : zvcore::UTF16String();
    }

    hvtest::TempDir root_;
    // Members are initialised in the order of their declaration, so `root_` has to stay above this
    // line, whose initialiser uses it.
    fs::path input_ = root_.Path() / "input.wav";
    SessionPtr session_;
    std::vector<TrackPtr> tracks_;
};

TEST_F(PunchRecording, StopCommitsTheGoodClipsAsOneStepAndDropsTheEmptyOne)
{
    const size_t entries = session_->GetUndoer()->size();
    RecordSelection();
    // The track on the missing port also gets a clip at the punch-in. It is dropped only at the
    // stop, once it is known that nothing arrived.
    ASSERT_EQ(ClipsOf(tracks_[2]).size(), 1u);
    const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> emptyFile = ClipsOf(tracks_[2])[0]->GetRecordedVirtualAudioFile();
    ASSERT_TRUE(emptyFile) << "every recording clip gets its file at once";
    // The path is copied as text now, because the clip is gone by the time the test checks that
    // the file was deleted.
    const fs::path emptyPath = zvcore::UTF16to8(emptyFile->GetVirtualFilename());
    EXPECT_TRUE(fs::exists(emptyPath));
    app::RecordingHelper::DocumentList documents;
    // The documents are fetched while the recording runs and held by the list, so their state can
    // be compared before and after the stop. They come in the order of the tracks: index 2 is the
    // take that stays empty.
    session_->GetRecordingHelper()->GetRecordingDocs(documents);
    ASSERT_EQ(documents.size(), 3u);
    for (const auto& document : documents)
        EXPECT_TRUE(document->IsRecording()) << "marked from the punch-in";

    ASSERT_TRUE(RunToStop());
    for (const auto& document : documents)
        EXPECT_FALSE(document->IsRecording());
    // Two clips were kept, yet the history grows by a single entry, so one Undo below removes
    // both.
    EXPECT_EQ(session_->GetUndoer()->size(), entries + 1);
    EXPECT_EQ(NewestEntry(), u"Record");
    EXPECT_EQ(session_->GetUndoer()->CouldUndoAction()->GetActionType(), u"A;Record");
    EXPECT_TRUE(ClipsOf(tracks_[2]).empty()) << "the clip that received nothing is gone";
    EXPECT_FALSE(fs::exists(emptyPath)) << "and its file";

    std::vector<ClipPtr> recorded;
    for (int t = 0; t < 2; ++t) {
        const std::vector<ClipPtr> clips = ClipsOf(tracks_[size_t(t)]);
        ASSERT_EQ(clips.size(), 1u);
        const ClipPtr& clip = clips[0];
        EXPECT_FALSE(clip->IsArmedForRecord());
        EXPECT_FALSE(clip->GetRecordedVirtualAudioFile());
        EXPECT_EQ(clip->GetStartTime(), kStart);
        EXPECT_EQ(clip->GetDuration(), kLength);
        // The input's frames from the first one on, channel by channel.
        for (int c = 0; c < 2; ++c) {
            const std::vector<float> audio = ClipAudio(clip, c);
            ASSERT_EQ(audio.size(), size_t(kLength));
            // A step of 97 frames checks 99 of the 9600 frames on each channel. As 97 shares no
            // factor with the signal's period of 1000, each of them hits a different point of the
            // sawtooth.
            for (int64_t i = 0; i < kLength; i += 97)
                ASSERT_EQ(audio[size_t(i)], Fed(i, c)) << "track " << t << " channel " << c << " frame " << i;
        }
        // The take is a WAV file of its own in the session's recorded folder.
        SF_INFO info{};
        const std::string path = zvcore::UTF16to8(documents[size_t(t)]->GetAsset()->GetAssetSpecifier()->GetPath());
        EXPECT_TRUE(fs::path(path).parent_path().filename().string().ends_with("_Recorded")) << path;
        // The file is opened through libsndfile, past the session's own classes, which shows that
        // the header on disk already holds the final length after the stop.
        SNDFILE* wav = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_TRUE(wav);
        EXPECT_EQ(info.frames, kLength);
        sf_close(wav);
        recorded.push_back(clip);
    }

    session_->GetUndoer()->Undo();
    EXPECT_TRUE(ClipsOf(tracks_[0]).empty());
    EXPECT_TRUE(ClipsOf(tracks_[1]).empty());
    session_->GetUndoer()->Redo();
    for (int t = 0; t < 2; ++t) {
        // The vectors compare pointers: Redo puts the very same clip objects back, not copies, and
        // they must not come back armed.
        ASSERT_EQ(ClipsOf(tracks_[size_t(t)]), std::vector<ClipPtr>{recorded[size_t(t)]});
        EXPECT_FALSE(recorded[size_t(t)]->IsArmedForRecord());
    }
}

TEST_F(PunchRecording, TheTransportDumpShowsEachRecordingTracksBuffer)
{
    RecordSelection();
    const boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    // Waits until the position is past frame 6800, well inside the region, so that the dump is
    // taken during the recording and not before its start or after its end.
    ASSERT_TRUE(RunPeriodsUntil([&] { return player->IsRecording() && player->GetPosition() > kStart + 2000; }));
    const auto dump = [] {
        zvcore::UTF16StringStream out;
        EXPECT_TRUE(zvcore::debug::RunDebugMonitorCallback("app.Transport", out));
        return zvcore::UTF16to8(out.Str());
    };
    const std::string recording = dump();
    const size_t at = recording.find("[0] Multitrack Playback");
    ASSERT_NE(at, std::string::npos) << recording;
    // Every armed track with an input takes a recording (the third records nothing, its port is
    // missing); each line gives the load of the pass's one input buffer.
    size_t from = at;
    for (const char* track : {"\r\n\tTrack 0\tRecording Buffer Load:  ", "\r\n\tTrack 1\tRecording Buffer Load:  ",
                              "\r\n\tTrack 2\tRecording Buffer Load:  "}) {
        // Each search begins where the last match was found, so the three lines must appear in
        // track order after the playback heading.
        from = recording.find(track, from);
        ASSERT_NE(from, std::string::npos) << track << " in\n" << recording;
        // The match itself starts with a line break, and `from + 2` skips it to find the end of
        // the track's line. With a match at 40 the search starts at 42; if the line ends at 80,
        // the percent sign has to be at 79.
        EXPECT_EQ(recording.find("%\r\n", from), recording.find("\r\n", from + 2) - 1) << recording;
    }
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(dump().find("\tTrack "), std::string::npos) << "no track lines once stopped";
}

TEST_F(PunchRecording, RecordingDocumentsAreFlushedForCrashRecoveryWhenTheirClipGetsItsFile)
{
    hvtest::TempDir recovery;
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(recovery.Path().string())));
    // Searches the recovery folder for the file that carries the document's ID. The first file
    // with that ID decides, by its recording flag; when no file has it the answer is false, the
    // same as for a flag that is not set.
    const auto holdsRecording = [&](const app::RecordingHelper::DocumentPtr& document) {
        for (const auto& entry : fs::recursive_directory_iterator(recovery.Path())) {
            if (!entry.is_regular_file())
                continue;
            const hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(entry.path().string())));
            const zvcore::proplist::PropList* list = reader.GetRecoveryPropList();
            zvcore::UTF16String id;
            bool recording = false;
            if (list && list->GetValue(app::kRecoveryKey_UniqueID, id) && id == document->GetUniqueDocID().AsString())
                return list->GetValue(app::kRecoveryKey_IsRecording, recording) && recording;
        }
        return false;
    };
    RecordSelection();
    app::RecordingHelper::DocumentList documents;
    session_->GetRecordingHelper()->GetRecordingDocs(documents);
    ASSERT_EQ(documents.size(), 3u);
    // This runs before a single device period is stepped, so the recovery data must already be
    // written by the punch-in itself, for the take on the missing port too.
    for (const auto& document : documents)
        EXPECT_TRUE(holdsRecording(document));
    ASSERT_TRUE(RunToStop());
    // The take that stayed empty is closed, the others are open documents now.
    const DocumentManager::DocumentList open(DocumentManager::Get().DocumentBegin(), DocumentManager::Get().DocumentEnd());
    EXPECT_NE(std::find(open.begin(), open.end(), documents[0]), open.end());
    EXPECT_EQ(std::find(open.begin(), open.end(), documents[2]), open.end());
    // The recovery manager is a singleton and outlives this test, while the temporary folder goes
    // at the closing brace. It is therefore given another directory first.
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
}

// A looping recording with a punch region: each pass goes into the file after the one before,
// and the clip, moved on by the loop-back, plays the newest.
TEST_F(PunchRecording, LoopPassesFollowEachOtherInTheFileAndTheClipPlaysTheNewest)
{
    // The loop's length is no multiple of the fed signal's period, so the two passes differ.
    constexpr int64_t kLoop = 24050;
    // The loop runs over the whole session, not over the recorded region, so its length is set
    // through the duration of the sequence.
    session_->GetMultitrackSequence()->SetDuration(kLoop);
    tracks_[1]->ArmForRecord(false);
    tracks_[2]->ArmForRecord(false);
    RecordSelection();
    const boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    // The transport keeps the looping as the user's setting: it is switched off again whatever happens.
    struct LoopingOff {
        zvplayer::Player& player;
        ~LoopingOff() { player.SetLooping(false); }
    } loopingOff{*player};
    player->SetLooping(true);
    ASSERT_EQ(ClipsOf(tracks_[0]).size(), 1u);
    const ClipPtr clip = ClipsOf(tracks_[0])[0];
    ASSERT_TRUE(clip->HasPunchRegion());
    // The path is read during the recording, since a committed clip no longer has a recorded file
    // to ask for it.
    const fs::path path = zvcore::UTF16to8(clip->GetRecordedFilePath());
    // Both conditions are needed. The position alone already passes 14900 in the first pass, and
    // the in point alone moves before the second pass has been recorded in full.
    ASSERT_TRUE(RunPeriodsUntil(
        [&] { return clip->GetContentInPoint() == kLength && player->GetPosition() >= kStart + kLength + 500; }))
        << "a second pass past the clip's end";
    // A looping player does not stop at the end of the selection, so the transport has to be
    // stopped by hand before waiting for it.
    Transport::Get().Stop();
    ASSERT_TRUE(RunToStop());
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();

    ASSERT_EQ(ClipsOf(tracks_[0]).size(), 1u);
    EXPECT_EQ(clip->GetContentInPoint(), kLength) << "one loop-back";
    EXPECT_EQ(clip->GetDuration(), kLength);
    // The first pass took the input from its first frame at the clip's start; the second, the
    // input heard once the loop came round to the clip's start again.
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> audio = ClipAudio(clip, c);
        ASSERT_EQ(int64_t(audio.size()), 2 * kLength) << "both passes, one after the other";
        for (int64_t i = 0; i < kLength; i += 7) {
            ASSERT_EQ(audio[size_t(i)], Fed(i, c)) << "first pass, frame " << i;
            // From frame 4800 to the loop's end, back to 0 and on to 4800 again takes 24050 frames
            // of input, so the second pass starts with that input frame. There the sawtooth is at
            // 72150 % 1000 = 150, or -0.35, against -0.5 at the start of the first pass.
            ASSERT_EQ(audio[size_t(kLength + i)], Fed(kLoop + i, c)) << "second pass, frame " << i;
        }
    }
    // Shows that the two passes can be told apart at all: frame 1 is 0.003 - 0.5 = -0.497 in the
    // first pass and 0.153 - 0.5 = -0.347 in the second.
    EXPECT_NE(ClipAudio(clip, 0)[1], ClipAudio(clip, 0)[size_t(kLength + 1)]);
    SF_INFO info{};
    SNDFILE* wav = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_TRUE(wav);
    EXPECT_EQ(info.frames, 2 * kLength);
    sf_close(wav);
}

TEST_F(PunchRecording, APunchInCancelsRunningPreRendersAndLeavesQueuedOnes)
{
    // The renders belong to the session's list; their tracks lie in a sequence nobody plays.
    const auto elsewhere = hbe::MultitrackSequence::Create(u"elsewhere", zvmediatypes::CreateStereoChannelLayout(), 48000);
    const int64_t unit = hbe::AudioSourceBlock::kDefaultBlockLength;
    // The gate holds the first render in the middle of its reading until the test opens it.
    // Without it the render could finish before the punch-in, and there would be nothing left to
    // cancel.
    const boost::intrusive_ptr<rendertest::GatedReader> reader(new rendertest::GatedReader(3 * unit, unit + 5));
    const auto gated = hbe::AudioSourceSequence::Create(
        u"gated", hbe::CreateVirtualAudioFileFromMediaReader(u"/gated.wav", reader), u"gated");
    std::vector<TrackPtr> renderTracks;
    for (int i = 0; i < 2; ++i) {
        renderTracks.push_back(hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"R"));
        elsewhere->AppendAudioClipTrack(renderTracks.back());
    }
    elsewhere->AddAudioSourceSequenceClip(hbe::AudioSourceSequenceClip::CreateClip(
                                              0, 3 * unit, 0, hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000), gated),
                                          renderTracks[0], true, false);
    elsewhere->AddAudioSourceSequenceClip(
        hbe::AudioSourceSequenceClip::CreateClip(0, 1000, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), nullptr),
        renderTracks[1], true, false);
    const auto preRender = [&](const TrackPtr& track, const std::string& name) {
        return boost::intrusive_ptr<hbe::TrackMixdownOperation>(new hbe::TrackMixdownOperation(
            u"Pre-rendering...", u"Pre-render", track,
            zvcore::filesupport::File(zvcore::UTF8to16((root_.Path() / name).string())), true, true));
    };
    const auto running = preRender(renderTracks[0], "running.wav");
    const auto queued = preRender(renderTracks[1], "queued.wav");
    // The punch-in looks at the session's own list of pre-renders, so both operations are added to
    // it as well as to the queue.
    app::MultitrackDocumentTestAccess::AddPreRender(*session_, running);
    app::MultitrackDocumentTestAccess::AddPreRender(*session_, queued);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(running, hbe::AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(asynctest::PumpUntil([&] { return reader->waiting.load(); }));
    // The other workers are held, so the second render waits in the queue.
    std::vector<asynctest::BlockerPtr> blockers;
    // Counting starts at 1 because the gated render already occupies one worker. With four
    // threads, three blockers take the rest.
    for (unsigned i = 1; i < hbe::AsyncQueueManager::GetCurrentThreadCount(); ++i) {
        blockers.emplace_back(new asynctest::BlockingOperation);
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(blockers.back(), hbe::AsyncQueueManager::kQueue_Normal));
    }
    // Being queued is not enough: each blocker must really be inside its worker. Otherwise a free
    // worker could pick up the second render, and it would no longer be waiting at the punch-in.
    ASSERT_TRUE(asynctest::PumpUntil([&] {
        return std::all_of(blockers.begin(), blockers.end(), [](const auto& b) { return b->inside.load(); });
    }));
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(queued, hbe::AsyncQueueManager::kQueue_Normal));

    RecordSelection();
    EXPECT_TRUE(running->IsCancelRequested());
    EXPECT_FALSE(queued->IsCancelRequested());
    EXPECT_EQ(queued->GetOperationStatus(), hbe::kAsyncOperationStatus_NotStarted);

    // The gate and the blockers are released before waiting for the queue, which could not become
    // idle while they hold its workers.
    reader->gate.Open();
    for (const auto& blocker : blockers)
        blocker->Release();
    ASSERT_TRUE(RunToStop());
    EXPECT_TRUE(asynctest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    // The cancelled render ends as such once it gets past the gate, while the one left in the
    // queue runs to its normal end after the recording.
    EXPECT_EQ(running->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(queued->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    running->DeleteFileW();
    queued->DeleteFileW();
}

TEST_F(PunchRecording, APunchOutWithAnEmptyClipDiscardsTheWholePunch)
{
    const size_t entries = session_->GetUndoer()->size();
    Transport& transport = Transport::Get();
    // Playback has to run first: Record during playback is a punch-in, and a second Record while
    // recording is a punch-out that lets playback go on.
    ASSERT_TRUE(transport.Play());
    const boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer();
    ASSERT_TRUE(RunPeriodsUntil([&] { return player->GetPosition() >= 2000; }));
    ASSERT_TRUE(transport.Record()) << "punch in";
    ASSERT_EQ(ClipsOf(tracks_[0]).size(), 1u);
    const int64_t in = player->GetPosition();
    // The distance is measured from the position at the punch-in, so tracks 0 and 1 have received
    // input by now and would have had good takes to keep.
    ASSERT_TRUE(RunPeriodsUntil([&] { return player->GetPosition() > in + 4000; }));
    ASSERT_TRUE(transport.Record()) << "punch out";
    // The empty take of track 2 costs the other two tracks their clips as well. A stop behaves
    // differently: it drops the empty clip and commits the rest.
    for (const TrackPtr& track : tracks_)
        EXPECT_TRUE(ClipsOf(track).empty());
    ASSERT_TRUE(transport.Stop());
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(session_->GetUndoer()->size(), entries) << "history unchanged";
    for (const TrackPtr& track : tracks_)
        EXPECT_TRUE(ClipsOf(track).empty());
}

TEST_F(PunchRecording, AnInactiveSessionRecordsNothing)
{
    const SessionPtr other = NewSession(96000, u"Other.hvsx");
    const TrackPtr track = AddTrack(other);
    track->SetInputPortID(1);
    track->ArmForRecord(true);
    const size_t entries = other->GetUndoer()->size();
    // Records into the fixture's session, which is still the active one. The other session has an
    // armed track on a working port, so being inactive is the only thing that keeps it out.
    RecordSelection();
    ASSERT_TRUE(RunToStop());
    EXPECT_TRUE(ClipsOf(track).empty());
    EXPECT_EQ(other->GetUndoer()->size(), entries);
    EXPECT_EQ(ClipsOf(tracks_[0]).size(), 1u) << "the active one did record";
    // The fixture closes its own session only, so this one has to be made ready for closing here.
    other->SetDocumentReadyForClose();
}

// The debug switches: only the exact text "true" counts; the delete rule wins over the keep rule.
TEST_F(PunchRecording, RazorSwitchesSplitOrLiftTheClipsUnderTheRecording)
{
    // A null switch is left out of the database altogether, which is a different case from a text
    // other than "true". The pieces are start and end times in frames, with the recorded range
    // from 4800 to 14400 split off or missing.
    struct Case {
        const char* keep;
        const char* remove;
        std::vector<std::pair<int64_t, int64_t>> pieces; // of the clip under the recording
    };
    const std::vector<Case> cases = {
        {"true", nullptr, {{0, kStart}, {kStart, kStart + kLength}, {kStart + kLength, 48000}}},
        {"true", "true", {{0, kStart}, {kStart + kLength, 48000}}},
        {nullptr, "true", {{0, kStart}, {kStart + kLength, 48000}}},
        {"TRUE", "1", {{0, 48000}}},
        {"1", nullptr, {{0, 48000}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.keep ? row.keep : "-") + " / " + (row.remove ? row.remove : "-"));
        auto& debug = zvcore::debug::DebugDatabase::Instance();
        // Both switches are cleared for each row, since a null in the row sets nothing and the
        // value of the row before would still count.
        debug.RemoveValue("app.RazorAtEditBoundariesAndKeep");
        debug.RemoveValue("app.RazorAtEditBoundariesAndDelete");
        if (row.keep)
            debug.SetValue("app.RazorAtEditBoundariesAndKeep", row.keep);
        if (row.remove)
            debug.SetValue("app.RazorAtEditBoundariesAndDelete", row.remove);
        // Each row gets a source of its own. Razored pieces keep pointing to it, which is how the
        // loop below tells them from the newly recorded clip on the same track.
        const auto source = hbe::AudioSourceSequence::CreateEmpty(u"under", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000));
        const ClipPtr under = AddClip(session_, tracks_[0], 0, 48000, source);
        const boost::intrusive_ptr<zvundo::Action> previous = session_->GetUndoer()->CouldUndoAction();

        RecordSelection();
        ASSERT_TRUE(RunToStop());
        // Makes sure that the recording added a step. Otherwise the Undo below would take back
        // something older and the checks after it would mean nothing.
        ASSERT_NE(session_->GetUndoer()->CouldUndoAction(), previous);
        EXPECT_EQ(NewestEntry(), u"Record");
        std::vector<std::pair<int64_t, int64_t>> pieces;
        bool recordedSeen = false;
        for (const ClipPtr& clip : ClipsOf(tracks_[0])) {
            if (clip->GetTrueAudioSourceSequence() != source) {
                recordedSeen = true;
                continue;
            }
            pieces.emplace_back(clip->GetStartTime(), clip->GetEndTime());
        }
        EXPECT_TRUE(recordedSeen);
        // The pieces are compared as a sorted list, so the order in which the track holds its
        // clips after the razor does not matter.
        std::sort(pieces.begin(), pieces.end());
        EXPECT_EQ(pieces, row.pieces);

        session_->GetUndoer()->Undo();
        EXPECT_EQ(session_->GetUndoer()->CouldUndoAction(), previous) << "one step";
        ASSERT_EQ(ClipsOf(tracks_[0]), std::vector<ClipPtr>{under}) << "undo takes back the recording and the edits";
        // The same clip object is back on the track, and its end is checked too, because a split
        // could have left it shortened to 4800.
        EXPECT_EQ(under->GetEndTime(), 48000);
        // The clip is taken off by hand so that the next row starts with an empty track; otherwise
        // its pieces would mix with those of the new clip.
        session_->GetMultitrackSequence()->RemoveAudioSourceSequenceClip(under, tracks_[0]);
    }
}

TEST_F(PunchRecording, WriteAutomationTurnsToTouchAtTheStop)
{
    tracks_[0]->SetAutomationMode(hbe::kAutomationMode_Write);
    tracks_[1]->SetAutomationMode(hbe::kAutomationMode_Write);
    // The third track is armed as well but in read mode, so its unchanged mode shows that the stop
    // switches the write mode only.
    tracks_[2]->SetAutomationMode(hbe::kAutomationMode_Read);
    RecordSelection();
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(tracks_[0]->GetAutomationMode(), hbe::kAutomationMode_Touch);
    EXPECT_EQ(tracks_[1]->GetAutomationMode(), hbe::kAutomationMode_Touch);
    EXPECT_EQ(tracks_[2]->GetAutomationMode(), hbe::kAutomationMode_Read);
}

// A plain test without the fixture: the range is just a value kept by the session, {0, 0} until it
// is set, and needs neither device nor transport.
TEST(PunchRecordingSession, KeepsTheSelectTakeRange)
{
    const SessionPtr session = NewSession();
    EXPECT_EQ(session->GetSelectTakeCommandRange(), (std::pair<unsigned, unsigned>(0, 0)));
    session->SetSelectTakeCommandRange({2, 5});
    EXPECT_EQ(session->GetSelectTakeCommandRange(), (std::pair<unsigned, unsigned>(2, 5)));
    session->SetDocumentReadyForClose();
}

} // namespace
