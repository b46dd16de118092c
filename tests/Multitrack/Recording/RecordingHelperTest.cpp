// The recording helper over a session's sequence with the transport's player bound, and the record
// action the session commits a recording with.

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "EditorTestSupport.h"
#include "TempFolders.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Recording/RecordingHelper.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Undo/HistoryActionTypes.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/PlioxHost.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"
#include "zvundo/Action.h"

namespace {

namespace fs = std::filesystem;
using app::RecordingHelper;
using ClipPtr = RecordingHelper::ClipPtr;
using TrackPtr = RecordingHelper::TrackPtr;

// Drives a RecordingHelper by hand through the calls a transport would make (started, punch-in,
// punch-out, stopped) and reads the outcome back from the clips, documents, files on disk and
// player. The fixture joins one sequence, one player and one device port, and the armed tracks
// added to it decide what a punch-in creates. Audio is put into the clips directly instead of
// being captured, so frame counts are exact. Work posted to the main thread runs when a test
// drains the queue itself. The last two groups check the XMP injection and the record action
// without the fixture.
constexpr int kRate = 48000;

// Goes through the process-wide application settings, not through the helper, so the value
// outlasts a test. SetUp turns it on again, which keeps one test's choice from reaching the next.
void SetIncludeMetadata(bool on)
{
    app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_IncludeMetadataInMixdown,
                                                   on, nullptr, app::ApplicationSettings::ApplicationSettingsFile);
}

/// A session of clip tracks named as given, armed on input port 1, a bound player playing the
/// session, and a helper writing into a fresh folder. The documents the helper hands on are
/// taken out of the manager again.
class RecordingHelperTest : public ::testing::Test {
protected:
    // The calling thread becomes the main thread before anything can post to the queue. The player
    // has its stream before the transport gets it, and the transport has its player before the
    // helper is built over the same sequence.
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        sequence_ = hbe::MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), kRate);
        player_->SetMasterPlaybackStream(new hbe::MultitrackSequencePlaybackStream(sequence_));
        app::Transport::Get().SetPlayer(player_, nullptr);
        // Two device channels labelled left and right, matching the stereo layout of the tracks,
        // so a punch-in records in stereo unless a test swaps the port.
        SetPort(2, {{zvmediatypes::kAudioChannel_Left, 0}, {zvmediatypes::kAudioChannel_Right, 1}});
        // Collects the documents the manager announces, which gives the tests a count of what was
        // opened and TearDown the list to remove.
        added_ = app::DocumentManager::Get().GetDocumentsAddedSignal().connect(
            [this](const app::DocumentManager::DocumentList& documents) {
                added_docs_.insert(added_docs_.end(), documents.begin(), documents.end());
            });
        helper_ = new RecordingHelper(sequence_);
        // This sets a path without creating the folder here. One test depends on that and puts a
        // plain file at the same name before the punch-in.
        helper_->SetRecordedFilesDir(zvcore::filesupport::Dir(zvcore::UTF8to16((folder_ / "s_Recorded").string())));
        SetIncludeMetadata(true);
    }

    // The order matters. The listener goes first because it writes into a member, then the helper
    // is released while the transport still has its player, and the queue is drained last so that
    // calls posted by this test do not run during the next one.
    void TearDown() override
    {
        // Members are destroyed in reverse order, so added_docs_ goes before added_. Leaving the
        // disconnect to the scoped connection would keep a listener alive over a destroyed list.
        added_.disconnect();
        app::DocumentManager::Get().RemoveDocuments(added_docs_);
        helper_.reset();
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        zvaudiodevice::SetDevicePorts(true, {});
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }

    static void SetPort(int32_t channels, const zvaudiodevice::DevicePort::ChannelMap& map)
    {
        // Replaces the whole list with a single port whose ID is 1, the default port of AddTrack.
        // A test may call it again between punch-ins to change what the next one finds.
        zvaudiodevice::SetDevicePorts(true, {new zvaudiodevice::DevicePort(1, u"In", true, channels, map)});
    }

    // The track is stereo at kRate and joins the sequence before it is given a port and armed. A
    // port of -1 stands for no input, so such a track can be armed and still record nothing.
    TrackPtr AddTrack(const zvcore::UTF16String& name, bool armed = true, int32_t port = 1)
    {
        TrackPtr track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, kRate), name);
        sequence_->AppendAudioClipTrack(track);
        track->SetInputPortID(port);
        track->ArmForRecord(armed);
        return track;
    }

    // Returns a snapshot in the track's own order. The pointers share ownership, so a clip fetched
    // here can still be examined after a punch-out has taken it off its track. A clip of another
    // type would appear as a null entry.
    std::vector<ClipPtr> ClipsOf(const TrackPtr& track) const
    {
        std::vector<ClipPtr> clips;
        for (auto it = track->ClipBegin(); it != track->ClipEnd(); ++it)
            clips.push_back(boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(*it));
        return clips;
    }

    // Drops the folder, which differs from run to run, so that names can be compared as plain
    // text.
    std::string FileOf(const ClipPtr& clip) const
    {
        return fs::path(zvcore::UTF16to8(clip->GetRecordedFilePath())).filename().string();
    }

    /// What the player would leave in the clip: a temporary file of `frames` frames.
    static void Feed(const ClipPtr& clip, int64_t frames)
    {
        auto file = hbe::afs::AudioFileSystem::AudioFileCreateNormal(kRate, zvmediatypes::CreateStereoChannelLayout());
        // A failed ASSERT returns from Feed alone and the calling test carries on, though it is
        // still marked as failed.
        ASSERT_TRUE(file);
        // With zero frames the vector is empty and the clip receives a file without audio, which
        // is how the punch-out test makes a silent clip.
        std::vector<float> samples(size_t(frames), 0.25f);
        // Both channels point at the same samples, so one buffer serves the stereo file.
        const float* channels[] = {samples.data(), samples.data()};
        ASSERT_TRUE(file->WriteChannels(channels, frames));
        clip->SetRecordedVirtualAudioFile(file);
    }

    // Must stay above folder_, whose initializer reads it, since members are initialized in
    // declaration order. It is also destroyed last of the members here, after the helper and
    // player that may use files in it.
    hvtest::TempDir root_;
    fs::path folder_ = root_.Path();
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence_;
    boost::intrusive_ptr<zvplayer::Player> player_ = zvplayer::Player::Create();
    boost::intrusive_ptr<RecordingHelper> helper_;
    // Declared after the state its listener needs least and closed explicitly in TearDown, before
    // the document list is emptied from the manager.
    boost::signals2::scoped_connection added_;
    app::DocumentManager::DocumentList added_docs_;
};

// Walks the take number from 1 to past 100 with one helper to show how a name is built: track
// name, underscore, take number padded to three digits, and a further suffix if that file exists.
TEST_F(RecordingHelperTest, NamesFilesByTrackAndTakeAndKeepsThemInsideTheFolder)
{
    const TrackPtr voice = AddTrack(u"Voice"), gtr = AddTrack(u"Gtr");
    AddTrack(u"Off", false);
    AddTrack(u"NoInput", true, -1);

    // Four tracks exist at this point and two qualify: Off is not armed and NoInput has port -1.
    helper_->OnTransportStarted();
    helper_->OnRecordPunchIn(0, 0, 0);
    ASSERT_EQ(ClipsOf(voice).size(), 1u);
    ASSERT_EQ(ClipsOf(gtr).size(), 1u);
    EXPECT_EQ(FileOf(ClipsOf(voice)[0]), "Voice_001.wav");
    EXPECT_EQ(FileOf(ClipsOf(gtr)[0]), "Gtr_001.wav");
    EXPECT_TRUE(fs::exists(folder_ / "s_Recorded" / "Voice_001.wav"));
    app::DocumentManager::DocumentList docs;
    helper_->GetRecordingDocs(docs);
    EXPECT_EQ(docs.size(), 2u) << "unarmed tracks and tracks without an input record nothing";

    // Takes count per punch that made something, for the life of the helper.
    helper_->OnRecordPunchIn(100000, 0, 0);
    EXPECT_EQ(FileOf(ClipsOf(voice)[1]), "Voice_002.wav");
    // GetTakeNumber gives the number the next punch will use, so the loop stops with 100 still to
    // be spent. It ends because each punch-in that makes a clip raises the number. The length of 1
    // keeps these clips tiny.
    while (helper_->GetTakeNumber() < 100)
        helper_->OnRecordPunchIn(0, 1, 0);
    // Has the same name as the first track on purpose. With the other two disarmed it is the one
    // track recording, and its first clip is already numbered 100, so the count belongs to the
    // helper and not to the track.
    const TrackPtr only = AddTrack(u"Voice");
    voice->ArmForRecord(false);
    gtr->ArmForRecord(false);
    helper_->OnRecordPunchIn(0, 1, 0);
    EXPECT_EQ(FileOf(ClipsOf(only)[0]), "Voice_100.wav");

    // A name taken already on disk gets the first free number; a slash cannot leave the folder.
    helper_->OnTransportStarted();
    only->SetName(u"Take");
    // The previous punch used 100 and starting the transport again does not reset the count, so
    // 101 is the number the next punch will try. Occupying that file forces the _1 suffix.
    hvtest::WriteFile(folder_ / "s_Recorded" / "Take_101.wav", "x");
    helper_->OnRecordPunchIn(0, 1, 0);
    EXPECT_EQ(FileOf(ClipsOf(only).back()), "Take_101_1.wav");
    only->SetName(u"a/b");
    helper_->OnRecordPunchIn(0, 1, 0);
    const fs::path slashed(zvcore::UTF16to8(ClipsOf(only).back()->GetRecordedFilePath()));
    // The check is on the parent folder and not on the file name, so how the slash is replaced is
    // left open. Taken literally, the name would have put the file in a subfolder called a.
    EXPECT_EQ(slashed.parent_path(), folder_ / "s_Recorded");
    EXPECT_TRUE(fs::exists(slashed));
}

// A punch length of 0 means the end is not known yet, so the clip gets a provisional 10 * 48000 =
// 480000 samples. Any other length here is taken as it is and marks the clip as having a punch
// region.
TEST_F(RecordingHelperTest, PunchInMakesArmedClipsOfThePunchLengthOrTenSeconds)
{
    const TrackPtr track = AddTrack(u"Voice");
    struct Row {
        int64_t length;
        int64_t expected;
        bool punchRegion;
    } rows[] = {
        {0, 10 * kRate, false}, // no punch region: ten seconds at the track's rate
        {44100, 44100, true},
    };
    for (const Row& row : rows) {
        helper_->OnTransportStarted();
        helper_->OnRecordPunchIn(1000, row.length, 0);
        // Both rows punch in at 1000 on the same track, so the clip of the current row is the last
        // one and the earlier clip stays beside it.
        const ClipPtr clip = ClipsOf(track).back();
        EXPECT_EQ(clip->GetStartTime(), 1000);
        EXPECT_EQ(clip->GetDuration(), row.expected);
        EXPECT_EQ(clip->HasPunchRegion(), row.punchRegion);
        EXPECT_TRUE(clip->IsArmedForRecord());
        // Hue 0 marks a clip while it is being recorded. The punch-out and stop tests expect -1
        // once the clip has been reported.
        EXPECT_EQ(clip->GetHue(), 0.0);
        EXPECT_EQ(clip->GetRecordingBitDepth(), int32_t(pliox::kAudioSampleType_32BitFloat));
        RecordingHelper::ClipToDocumentMap toDocument;
        helper_->GetTempClipToDocumentMap(toDocument);
        // Asserted before the lookup below, because operator[] would quietly insert an empty entry
        // for a clip the map lacks.
        ASSERT_EQ(toDocument.count(clip), 1u);
        RecordingHelper::DocumentToClipMap toClip;
        helper_->GetTempDocumentToClipMap(toClip);
        // Goes from clip to document and back to the same clip, so the two maps must describe the
        // same pairs.
        EXPECT_EQ(toClip[toDocument[clip]], clip);
    }

    // Without a player nothing is recorded.
    app::Transport::Get().SetPlayer(nullptr, nullptr);
    // The clips of the two rows remain on the track, so the test compares counts before and after
    // instead of expecting none.
    const size_t before = ClipsOf(track).size();
    helper_->OnRecordPunchIn(0, 0, 0);
    EXPECT_EQ(ClipsOf(track).size(), before);
}

// The channel count is settled at each punch-in from the port's labels at that moment, with the
// track's own stereo layout as the fall-back. The chosen format is set on the track and repeated
// in the clip's source format.
TEST_F(RecordingHelperTest, RecordingFormatFollowsThePortAndTheBitDepth)
{
    const TrackPtr track = AddTrack(u"Voice");
    struct Row {
        zvaudiodevice::DevicePort::ChannelMap map;
        int expectedChannels;
    } rows[] = {
        {{{zvmediatypes::kAudioChannel_Left, 0}}, 1},   // the port knows the first label: mono
        {{{zvmediatypes::kAudioChannel_Center, 0}}, 2}, // unknown label: the track's layout
    };
    for (const Row& row : rows) {
        // The port has one channel in both rows and just the label differs, so a result of 2 can
        // come from the track's layout but not from the port.
        SetPort(1, row.map);
        helper_->OnRecordPunchIn(0, 1, 0);
        EXPECT_EQ(track->GetRecordingFormat().GetChannelCount(), row.expectedChannels);
        EXPECT_EQ(ClipsOf(track).back()->GetSourceAudioFormat().GetChannelCount(), row.expectedChannels);
    }

    // 10 is cast in as a sample type the helper does not take. The depth reads 32-bit float
    // afterwards, the same as a fresh helper records with in the punch-in test.
    helper_->SetBitDepth(pliox::AudioSampleType(10));
    EXPECT_EQ(helper_->GetBitDepth(), pliox::kAudioSampleType_32BitFloat);
    helper_->SetBitDepth(pliox::kAudioSampleType_24Bit);
    // A new depth shows in the track and clip formats after the next punch-in, so the test records
    // once more before reading them.
    helper_->OnRecordPunchIn(0, 1, 0);
    EXPECT_EQ(track->GetRecordingFormat().GetSampleType(), pliox::kAudioSampleType_24Bit);
    EXPECT_EQ(ClipsOf(track).back()->GetRecordingBitDepth(), int32_t(pliox::kAudioSampleType_24Bit));
}

// The preference is changed before each punch-in, and the document's metadata is checked with it
// off and then on.
TEST_F(RecordingHelperTest, BroadcastWaveFieldsOnlyWhenMetadataIsIncluded)
{
    AddTrack(u"Voice");
    for (bool include : {false, true}) {
        SetIncludeMetadata(include);
        helper_->OnTransportStarted();
        helper_->OnRecordPunchIn(48000, 0, 1000);
        app::DocumentManager::DocumentList docs;
        helper_->GetRecordingDocs(docs);
        // The second round also finds a single document, so starting the transport drops those of
        // the round before.
        ASSERT_EQ(docs.size(), 1u);
        auto wave = boost::dynamic_pointer_cast<app::WaveDocument>(docs[0]);
        ASSERT_TRUE(wave);
        const auto xmp = wave->GetWaveAsset()->GetMetadata()->GetXmpMetadata();
        // The XMP object exists in both rounds. The preference decides about the broadcast-wave
        // fields, not about the metadata as a whole.
        ASSERT_TRUE(xmp);
        // Starts at an impossible value, and is compared further down only if the field was found.
        // With metadata on it is 48000 + 1000 = 49000.
        int64_t offset = -1;
        zvcore::UTF16String date, time;
        EXPECT_EQ(xmp->GetBwfTimeOffset(offset), include);
        EXPECT_EQ(xmp->GetBwfCreationDate(date, time), include);
        if (include)
            EXPECT_EQ(offset, 49000) << "punch-in plus the time-code start";
    }
}

// Each loop-back moves the clip's content in point and recording offset on by one punch length.
// With a punch of 500 samples, two passes give 1000.
TEST_F(RecordingHelperTest, LoopBacksMovePunchRegionClipsToTheNewestPassOnTheMainThread)
{
    const TrackPtr punched = AddTrack(u"P"), free = AddTrack(u"F");
    helper_->OnRecordPunchIn(0, 500, 0);
    // Keeps the first clip by pointer, because the second punch-in below adds another clip to the
    // same track.
    const ClipPtr clip = ClipsOf(punched)[0];
    ASSERT_TRUE(clip->HasPunchRegion());
    // The free track's clip has no punch region; give it one of its own without.
    helper_->OnRecordPunchIn(0, 0, 0);
    const ClipPtr plain = ClipsOf(free).back();
    ASSERT_FALSE(plain->HasPunchRegion());

    player_->SetLooping(true);
    auto master = player_->GetMasterPlaybackStream();
    // The pass raises it on its own thread; nothing changes until the main thread runs it.
    std::thread pass([&] {
        // Two loop-backs are raised before the main thread gets to run, so the posted calls must
        // add up and not collapse into one.
        master->NotifyStreamLoopedBack();
        master->NotifyStreamLoopedBack();
    });
    // After the join both notifications are complete. A content in point still at 0 therefore
    // means the change is waiting in the queue, not that the thread has yet to raise it.
    pass.join();
    EXPECT_EQ(clip->GetContentInPoint(), 0);
    // The test's own thread was registered as the main thread in SetUp, so draining the queue here
    // carries out the posted moves.
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    EXPECT_EQ(clip->GetContentInPoint(), 1000);
    EXPECT_EQ(clip->GetRecordingOffset(), 1000);
    EXPECT_EQ(plain->GetContentInPoint(), 0);

    // Not looping: a loop-back changes nothing; a helper gone takes its posted calls with it.
    player_->SetLooping(false);
    // Had this loop-back counted, the in point would be 1500.
    master->NotifyStreamLoopedBack();
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    EXPECT_EQ(clip->GetContentInPoint(), 1000);
    player_->SetLooping(true);
    std::thread late([&] { master->NotifyStreamLoopedBack(); });
    late.join();
    // The call is already queued, with looping on, when the helper is released. The in point must
    // stay at 1000 and not become 1500 when the queue runs. The test's own pointer keeps the clip
    // alive for the check.
    helper_.reset();
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    EXPECT_EQ(clip->GetContentInPoint(), 1000);
}

// A looping player follows the session's length; a punch-in's clip reaching past the end leaves
// a loop over the content as it was, and a loop over the time line follows it.
TEST_F(RecordingHelperTest, APunchInKeepsTheRangeOfALoopOverTheContent)
{
    AddTrack(u"Voice");
    // A borrowed pointer, which is enough here because the player keeps the stream for the length
    // of the test. The cast is needed to reach the content-loop switch.
    auto* master = dynamic_cast<hbe::MultitrackSequencePlaybackStream*>(player_->GetMasterPlaybackStream().get());
    ASSERT_TRUE(master);
    sequence_->SetDuration(48000);
    player_->SetLooping(true);
    // The range covers the session exactly, 0 to 48000, which makes it a loop over the whole
    // session that grows with it to 60000.
    player_->SetPlayRange(0, 48000);
    int64_t start = 0, end = 0;
    sequence_->SetDuration(60000);
    player_->GetPlayRange(start, end);
    EXPECT_EQ(end, 60000) << "a loop over the whole session follows its length";

    master->SetLoopOnContentDuration(true);
    // The clip runs from 55000 to 55000 + 480000 = 535000, well past the loop's end at 60000. The
    // session grows while the loop over the content must not.
    helper_->OnRecordPunchIn(55000, 0, 0);
    ASSERT_EQ(sequence_->GetDuration(), 55000 + 10 * kRate) << "the ten-second clip lengthens the session";
    player_->GetPlayRange(start, end);
    EXPECT_EQ(end, 60000) << "the loop over the content keeps its range";
    // The adjusting switch must read on after the punch-in, so whatever the punch-in does to hold
    // the range may not leave it off.
    EXPECT_TRUE(player_->IsAdjustingRangesOnMasterStreamDurationChanged());
    // Switched off by its owner, it stays off through a punch-in.
    player_->AdjustRangesOnMasterStreamDurationChanged(false);
    // Starts 1000 samples before the session's end, so the clip is sure to lengthen the session
    // again, from 535000 to 1014000.
    helper_->OnRecordPunchIn(sequence_->GetDuration() - 1000, 0, 0);
    EXPECT_FALSE(player_->IsAdjustingRangesOnMasterStreamDurationChanged());
    player_->AdjustRangesOnMasterStreamDurationChanged(true);

    master->SetLoopOnContentDuration(false);
    // The range is set to the whole time line anew, because it still ended at 60000. The next
    // punch-in then carries its end from 1014000 to 1493000.
    player_->SetPlayRange(0, sequence_->GetDuration());
    helper_->OnRecordPunchIn(sequence_->GetDuration() - 1000, 0, 0);
    player_->GetPlayRange(start, end);
    EXPECT_EQ(end, sequence_->GetDuration()) << "a loop over the time line follows it";
    EXPECT_GT(end, 55000 + 10 * kRate);

    // Not looping, or told not to, the range stays.
    player_->AdjustRangesOnMasterStreamDurationChanged(false);
    // Looping is still on here and the adjusting switch alone is off, so this covers one of the
    // two reasons for a range to stay put.
    sequence_->SetDuration(end + 1000);
    player_->GetPlayRange(start, end);
    EXPECT_NE(end, sequence_->GetDuration());
    player_->AdjustRangesOnMasterStreamDurationChanged(true);
    // The other reason: the switch is on again and looping is off. The range is first reset to the
    // full session, so a difference afterwards comes from the length change that follows.
    player_->SetLooping(false);
    player_->SetPlayRange(0, sequence_->GetDuration());
    sequence_->SetDuration(end + 5000);
    player_->GetPlayRange(start, end);
    EXPECT_NE(end, sequence_->GetDuration());
}

// A punch stands or falls over all its tracks. One clip without frames is enough to discard the
// two that did receive audio.
TEST_F(RecordingHelperTest, PunchOutKeepsAPunchWholeOrNotAtAll)
{
    const TrackPtr a = AddTrack(u"A"), b = AddTrack(u"B"), c = AddTrack(u"C");
    helper_->OnTransportStarted();
    helper_->OnRecordPunchIn(0, 0, 0);
    Feed(ClipsOf(a)[0], 100);
    Feed(ClipsOf(b)[0], 0);
    Feed(ClipsOf(c)[0], 100);
    // The clip and its file are fetched now because the punch-out takes the clip off its track and
    // makes it let go of the file.
    const ClipPtr silent = ClipsOf(b)[0];
    const auto empty = silent->GetRecordedVirtualAudioFile();
    helper_->OnRecordPunchOut(0);

    RecordingHelper::ClipToTrackMap recorded;
    helper_->GetRecordedClipsToTrackMap(recorded);
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(added_docs_.empty()) << "no document of the punch is opened";
    EXPECT_TRUE(empty->IsQuiet());
    EXPECT_FALSE(silent->GetRecordedVirtualAudioFile());
    EXPECT_TRUE(silent->GetRecordedFilePath().empty());
    EXPECT_TRUE(fs::exists(folder_ / "s_Recorded" / "B_001.wav")) << "its file stays on disk";
    for (const TrackPtr& track : {a, b, c})
        EXPECT_TRUE(ClipsOf(track).empty()) << "the clips of a discarded punch leave their tracks";

    // A punch whose clips all received audio is reported, its documents opened.
    helper_->OnTransportStarted();
    helper_->OnRecordPunchIn(0, 0, 0);
    for (const TrackPtr& track : {a, b, c})
        Feed(ClipsOf(track)[0], 100);
    helper_->OnRecordPunchOut(0);
    helper_->GetRecordedClipsToTrackMap(recorded);
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(added_docs_.size(), 3u);
    for (const auto& [clip, track] : recorded) {
        EXPECT_FALSE(clip->IsArmedForRecord());
        EXPECT_EQ(clip->GetHue(), -1.0);
        // The reported track must be the one that really holds the clip in the sequence, since the
        // record action is given these pairs.
        EXPECT_EQ(sequence_->TrackForClip(clip), track);
    }
}

// Differs from a punch-out in two ways: the clip is reported although it was given no audio file
// here, and it stays armed for the record action to disarm.
TEST_F(RecordingHelperTest, StopReportsTheClipsArmedAndMovesThePositionToTheEnd)
{
    const TrackPtr track = AddTrack(u"A");
    helper_->OnTransportStarted();
    helper_->OnRecordPunchIn(2000, 3000, 0);
    // Puts the player somewhere unrelated first, so that 5000 afterwards, which is 2000 + 3000,
    // must come from the stop.
    player_->SetPosition(100);
    helper_->OnTransportStopped();
    RecordingHelper::ClipToTrackMap recorded;
    helper_->GetRecordedClipsToTrackMap(recorded);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(recorded.begin()->first->IsArmedForRecord()) << "the record action disarms them";
    EXPECT_EQ(recorded.begin()->first->GetHue(), -1.0);
    EXPECT_EQ(player_->GetPosition(), 5000);
    EXPECT_EQ(added_docs_.size(), 1u);

    // Clear keeps the recorded clips; the next start empties them.
    helper_->Clear();
    // Clear empties the list of recording documents while the clip-to-track map survives, so a
    // caller can still build the record action from it.
    app::DocumentManager::DocumentList docs;
    helper_->GetRecordingDocs(docs);
    EXPECT_TRUE(docs.empty());
    helper_->GetRecordedClipsToTrackMap(recorded);
    EXPECT_EQ(recorded.size(), 1u);
    helper_->OnTransportStarted();
    // The map passed in still holds one entry from the call above. Finding it empty shows that the
    // getter replaces the contents instead of adding to them.
    helper_->GetRecordedClipsToTrackMap(recorded);
    EXPECT_TRUE(recorded.empty());
}

// The provisional ten seconds are cut down to the audio actually received: 48000 frames after a
// start at 2000 end the clip at 50000, and the player is moved there.
TEST_F(RecordingHelperTest, AStoppedTakeWithoutAPunchRegionEndsWhereTheRecordingStopped)
{
    const TrackPtr track = AddTrack(u"A");
    helper_->OnTransportStarted();
    helper_->OnRecordPunchIn(2000, 0, 0);
    // Taken once before the stop, so the checks afterwards look at the same clip object that was
    // recording.
    const std::vector<ClipPtr> clips = ClipsOf(track);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(clips[0]->GetDuration(), 10 * kRate) << "made ten seconds long while it records";
    Feed(clips[0], kRate);
    helper_->OnTransportStopped();
    EXPECT_EQ(clips[0]->GetStartTime(), 2000);
    EXPECT_EQ(clips[0]->GetEndTime(), 2000 + kRate) << "one second recorded, one second kept";
    EXPECT_EQ(clips[0]->GetContentInPoint(), 0);
    EXPECT_EQ(player_->GetPosition(), 2000 + kRate);
}

/// A 24-bit stereo WAV of a ramp at the path, as the recording would have left it.
void WriteRecording(const fs::path& path, std::vector<int>& ramp)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    // Opening for writing truncates, so the file the punch-in created at this path is replaced.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(file);
    // 2000 interleaved values make 1000 stereo frames, which is the unit sf_writef_int counts in.
    ramp.resize(2000);
    // The ramp runs from -1000 * 4096 * 256 = -1048576000 to 999 * 4096 * 256 = 1047527424, inside
    // the range of int. The factor 256 leaves the low eight bits zero, so storing 24 bits loses
    // nothing and the values read back can be compared exactly.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int((int64_t(i) - 1000) * 4096) * 256;
    ASSERT_EQ(sf_writef_int(file, ramp.data(), 1000), 1000);
    // Closing completes the header, so the file must be closed before the helper rewrites it.
    sf_close(file);
}

// Checks the result from outside the helper, with libsndfile for the broadcast chunk and samples
// and a separate XMP object for the metadata.
TEST_F(RecordingHelperTest, SaveMetadataWritesXmpAndBroadcastWaveIntoEachFileKeepingItsAudio)
{
    AddTrack(u"Voice");
    helper_->SetBitDepth(pliox::kAudioSampleType_24Bit);
    helper_->OnRecordPunchIn(48000, 0, 1000);
    const fs::path path = folder_ / "s_Recorded" / "Voice_001.wav";
    std::vector<int> ramp;
    // The punch-in has to come first, because it fixes the name and creates the folder. The 24-bit
    // depth set on the helper matches what is written here.
    WriteRecording(path, ramp);

    // Saving goes on after the call returns. The count is 1 straight away and drops to 0 while the
    // main-thread queue is run, with a limit of twenty seconds so that a stuck save fails the test
    // and does not hang it.
    helper_->SaveMetadata();
    EXPECT_EQ(helper_->GetSavingMetadataCount(), 1u);
    ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return helper_->GetSavingMetadataCount() == 0; },
                                                                 std::chrono::seconds(20)));

    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
    // Zeroed first, so a non-zero date character below must have come from the file.
    SF_BROADCAST_INFO bext{};
    ASSERT_EQ(sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
    // The low 32 bits of the time reference, a count of samples: 48000 + 1000.
    EXPECT_EQ(bext.time_reference_low, 49000u) << "punch-in plus the time-code start";
    EXPECT_EQ(std::string(bext.origination_date, 4).size(), 4u);
    EXPECT_NE(bext.origination_date[0], 0);
    std::vector<int> back(ramp.size());
    EXPECT_EQ(sf_readf_int(file, back.data(), 1000), 1000);
    sf_close(file);
    EXPECT_EQ(back, ramp) << "the audio is kept sample for sample";

    hbe::XmpMetadata read;
    bool unreadable = false;
    ASSERT_TRUE(read.ReadFromFile(zvcore::UTF8to16(path.string()), unreadable));
    EXPECT_FALSE(unreadable);
    int64_t offset = 0;
    EXPECT_TRUE(read.GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, 49000);
}

// Saving is tried twice on the same unusable file, and both attempts finish, yet a single failure
// is listed.
TEST_F(RecordingHelperTest, ATakeWhoseMetadataWriteFailsIsReportedOnce)
{
    AddTrack(u"Voice");
    helper_->OnRecordPunchIn(48000, 0, 0);
    // The take's file was made empty at the punch-in and never received its audio.
    const fs::path path = folder_ / "s_Recorded" / "Voice_001.wav";
    ASSERT_TRUE(fs::exists(path));
    for (int round = 0; round < 2; ++round) {
        helper_->SaveMetadata();
        ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil(
            [&] { return helper_->GetSavingMetadataCount() == 0; }, std::chrono::seconds(20)));
    }
    // Taking the failures also empties the list, which the last check confirms with a second call.
    const std::vector<zvcore::UTF16String> failures = helper_->TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    // A find result of 0 means the message begins with this text. The reason after the colon is
    // left open, as it comes from whatever failed underneath.
    EXPECT_EQ(zvcore::UTF16to8(failures[0]).find("the take \"" + path.string() + "\" could not be written: "), 0u)
        << zvcore::UTF16to8(failures[0]);
    EXPECT_TRUE(helper_->TakeFailures().empty());
}

// A file that cannot be created costs the track its clip. Nothing is left on the track, and the
// reason is kept for TakeFailures.
TEST_F(RecordingHelperTest, ATrackWhoseTakeFileCannotBeMadeRecordsNothingAndSaysWhy)
{
    const TrackPtr voice = AddTrack(u"Voice");
    // The recorded-files folder's name is taken by a file.
    hvtest::WriteFile(folder_ / "s_Recorded", "not a folder");
    helper_->OnTransportStarted();
    helper_->OnRecordPunchIn(0, 4800, 0);
    EXPECT_TRUE(ClipsOf(voice).empty());
    const std::vector<zvcore::UTF16String> failures = helper_->TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(zvcore::UTF16to8(failures[0]).find("track \"Voice\" recorded nothing: no take file could be made in \"" +
                                                 (folder_ / "s_Recorded").string() + "\": "),
              0u)
        << zvcore::UTF16to8(failures[0]);
}

// Each row must end as failed, and the text file must hold the same bytes after all three
// attempts.
TEST(InjectXmpOperation, RefusesWhatItCannotWriteAndLeavesTheFileAlone)
{
    hvtest::TempDir root;
    // The name ends in .wav though the contents are no audio, so a check of the extension alone
    // would let it through.
    const fs::path text = hvtest::WriteFile(root / "notes.wav", "not audio");
    auto xmp = boost::intrusive_ptr<hbe::XmpMetadata>(new hbe::XmpMetadata);
    const auto wave = hbe::PlioxHost::GetXmpHandlerIdForPlugin(
        hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)));
    // The MP3 handler has no XMP counterpart and yields a nil ID. The empty Guid in the last row
    // below stands for such a kind.
    EXPECT_TRUE(hbe::PlioxHost::GetXmpHandlerIdForPlugin(
                    hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Mp3)))
                    .IsNil());
    struct Row {
        fs::path path;
        zvcore::utility::Guid handler;
    } rows[] = {
        {text, wave},                 // not audio
        {root / "missing.wav", wave}, // no file
        {text, {}},                   // a kind without an XMP writer
    };
    for (const Row& row : rows) {
        boost::intrusive_ptr<hbe::InjectXmpOperation> op(
            new hbe::InjectXmpOperation(u"p", u"d", zvcore::UTF8to16(row.path.string()), xmp, row.handler));
        op->ProcessStart(true);
        // The status is read directly after the start without running any queue, so the operation
        // has to be finished by then.
        EXPECT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    }
    EXPECT_EQ(hvtest::ReadFile(text), "not audio");
}

// The recorded clips are already on their tracks when the action is made. The first redo therefore
// removes and re-adds them, whereas a later redo finds them absent after an undo and just adds.
TEST(RecordAction, TakesOverRecordedClipsAcrossUndoAndRedo)
{
    edtest::Session session;
    auto editor = app::MultitrackSequenceEditor::Create(session.sequence);

    // A record action without clips must still carry its name and type, and both directions must
    // run without effect.
    auto empty = editor->CreateRecordAction({});
    EXPECT_EQ(empty->GetActionString(), u"Record");
    EXPECT_EQ(empty->GetActionType(), app::kHistoryActionType_Record);
    empty->Redo();
    empty->Undo();

    // The recording left an armed clip alone on track 1, and one beside another clip on track 2.
    auto only = session.Add(0, 1000, session.track1);
    auto other = session.Add(5000, 6000, session.track2);
    auto beside = session.Add(0, 1000, session.track2);
    only->ArmForRecord(true);
    beside->ArmForRecord(true);
    auto file = hbe::afs::AudioFileSystem::AudioFileCreateNormal(48000, zvmediatypes::CreateStereoChannelLayout());
    // Both tracks get the same file, so any difference afterwards comes from what else is on the
    // track and not from the file.
    session.sequence->SetPreRenderedFile(session.track1, file);
    session.sequence->SetPreRenderedFile(session.track2, file);
    int removals = 0;
    boost::signals2::scoped_connection removed =
        session.sequence->GetClipRemovedSignal().connect([&](auto&&...) { ++removals; });

    auto action = editor->CreateRecordAction({{only, session.track1}, {beside, session.track2}});
    action->Redo();
    EXPECT_EQ(removals, 2) << "the first redo takes the recording clips off first";
    EXPECT_FALSE(only->IsArmedForRecord());
    EXPECT_FALSE(beside->IsArmedForRecord());
    EXPECT_EQ(session.sequence->TrackForClip(only), session.track1);
    EXPECT_FALSE(session.track1->GetPreRenderedFile()) << "the track's only clip went, and its file with it";
    // This track still held the other clip when the recorded one was taken off, so it was not
    // emptied and keeps its pre-rendered file.
    EXPECT_EQ(session.track2->GetPreRenderedFile(), file);

    // The redo dropped this file. It is set again so that its absence after the undo is the undo's
    // own doing.
    session.sequence->SetPreRenderedFile(session.track1, file);
    action->Undo();
    EXPECT_FALSE(session.sequence->TrackForClip(only));
    EXPECT_FALSE(session.sequence->TrackForClip(beside));
    EXPECT_EQ(session.sequence->TrackForClip(other), session.track2);
    EXPECT_FALSE(session.track1->GetPreRenderedFile());

    removals = 0;
    // Armed again by hand, because the first redo disarmed it. A later redo that disarmed would
    // otherwise go unnoticed.
    only->ArmForRecord(true);
    action->Redo();
    EXPECT_EQ(removals, 0) << "later redos only add";
    EXPECT_TRUE(only->IsArmedForRecord()) << "nor disarm again";
    EXPECT_EQ(session.sequence->TrackForClip(only), session.track1);
}

} // namespace
