// Relinking offline clips, clips whose source decompresses or has another rate, and the video
// reference track with its playback stream.

#include <gtest/gtest.h>

#include "InsertTestSupport.h"
#include "WaveAssetTestSupport.h"
#include "Asset/VideoAsset.h"
#include "Document/VideoDocument.h"
#include "DocumentUtils/DocumentListUtils.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "Multitrack/Document/SessionServices.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/ActivePlayerManager.h"
#include "hbe/NewPlayerFactory.h"
#include "hbe/NewVideoPlaybackStreamFactory.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "zvcore/debug/DebugMonitor.h"
#include "zvplayer/Player.h"

namespace {

using namespace inserttest;
using namespace sessiontest;
using Clip = boost::intrusive_ptr<hbe::Clip>;

// Gives null for a document that isn't a waveform, such as a video.
WavePtr WaveOf(const DocumentPtr& document) { return WavePtr(dynamic_cast<app::WaveDocument*>(document.get())); }

// Fixture for sessions whose clips lose their source and get another. It connects the session's
// replaceable services to the real document functions, so that relinking can find and create
// documents as it does in the application.
class Relink : public InsertTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the services are connected before a test builds a
        // session that may call them.
        InsertTest::SetUp();
        app::SessionServices::SetNewWaveDocumentFromWaveDocument(&app::DocumentUtils::CreateNewWaveDocumentFromWaveDocument);
        app::SessionServices::SetDocumentForVideoClip(&app::DocumentUtils::GetDocumentForVideoClip);
        app::SessionServices::SetLinkedAudioForVideo(&app::DocumentUtils::GetLinkedAudioForVideoDoc);
        app::SessionServices::SetWaveDocumentForSequenceID(&app::DocumentUtils::GetWaveDocumentForAudioSourceSequenceID);
    }
    void TearDown() override
    {
        // The transport lets go of the player before the base fixture cleans up. The services are
        // emptied last, so they still answer during that cleanup and the next test doesn't inherit
        // them.
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        InsertTest::TearDown();
        app::SessionServices::SetNewWaveDocumentFromWaveDocument({});
        app::SessionServices::SetDocumentForVideoClip({});
        app::SessionServices::SetLinkedAudioForVideo({});
        app::SessionServices::SetWaveDocumentForSequenceID({});
    }
    // Takes a length where AddClip takes an end. Clips made from the same document share its one
    // source sequence, which is how several clips come to depend on one file.
    static ClipPtr ClipOf(const SessionPtr& session, const TrackPtr& track, const WavePtr& wave, int64_t start,
                          int64_t length)
    {
        return AddClip(session, track, start, start + length, wave->GetWaveAsset()->GetAudioSourceSequence(false));
    }
    /// Closes the document with the session open beside it, so that its clips go offline.
    static void CloseSource(const SessionPtr& session, const DocumentPtr& document)
    {
        app::DocumentManager& manager = app::DocumentManager::Get();
        // The session joins the manager before the document leaves it. In the opposite order the
        // session wouldn't be among the open documents when its source goes.
        manager.AddDocuments({session});
        manager.RemoveDocument(document);
        document->SetDocumentReadyForClose();
    }
    // False when the job queue is still busy at the end of the wait, so callers should assert the
    // result.
    static bool Settled()
    {
        return assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
    }
};

// Relinking one clip carries along the other offline clips of the same path. Paths that differ
// only in case count as different files.
TEST_F(Relink, OneOfThreeClipsOfAMissingFileRelinksAllButNotAPathDifferingInCase)
{
    const SessionPtr session = Session();
    const TrackPtr track = AddTrack(session);
    const WavePtr gone = OpenWave(Wav("Take.wav", 2, 48000, 4800));
    std::vector<ClipPtr> clips;
    // Each clip is 4800 samples long and the starts are 10000 apart, so none overlaps its
    // neighbour.
    for (int64_t start : {0, 10000, 20000, 30000})
        clips.push_back(ClipOf(session, track, gone, start, 4800));
    CloseSource(session, gone);
    for (const ClipPtr& clip : clips)
        ASSERT_TRUE(clip->IsOffline());
    const std::string other = (folder_ / "take.wav").string();
    // Gives the fourth clip an offline path that differs from Take.wav just in its first letter.
    // That leaves three clips in the group to be relinked.
    session->AddSpecifierForOfflineClip(clips[3], new app::AssetSpecifier(zvcore::UTF8to16(other)));
    std::vector<Clip> relinked;
    session->GetMediaRelinkedSignal().connect(
        [&relinked](boost::intrusive_ptr<hbe::Clip> clip, boost::intrusive_ptr<app::Document>) { relinked.push_back(clip); });

    const WavePtr found = OpenWave(Wav("found.wav", 2, 48000, 4800));
    // A missing clip or a missing document is refused. Both refusals come after the signal is
    // connected, so the count of 3 below also shows that they announced nothing.
    EXPECT_FALSE(session->LinkMedia(nullptr, found, false));
    EXPECT_FALSE(session->LinkMedia(clips[1], nullptr, false));
    ASSERT_TRUE(session->LinkMedia(clips[1], found, false));
    EXPECT_EQ(relinked.size(), 3u);
    for (int i : {0, 1, 2}) {
        EXPECT_FALSE(clips[i]->IsOffline()) << i;
        EXPECT_EQ(session->GetDocumentForClip(clips[i]), found) << i;
        EXPECT_EQ(clips[i]->GetTrueAudioSourceSequence(), found->GetWaveAsset()->GetAudioSourceSequence(false));
    }
    EXPECT_TRUE(clips[3]->IsOffline()) << "another file on this system";
    // Relinked clips leave the offline map, so the clip with the other path is its single
    // remaining entry.
    std::map<app::MultitrackDocument::ClipPtr, boost::intrusive_ptr<app::AssetSpecifier>> offline;
    session->GetClipToOfflineSpecifierMap(offline);
    EXPECT_EQ(offline.size(), 1u);
    EXPECT_EQ(offline.count(clips[3]), 1u);
    EXPECT_TRUE(session->ReferencesDocument(found));
    EXPECT_TRUE(session->IsDirty(app::Document::kDirtyState_Any));
}

// A source at another rate can't be played directly in a 48 kHz session. A converted copy takes
// its place, made once and shared by all three clips.
TEST_F(Relink, ClipsRelinkedToAFileAtAnotherRateShareOneConformedCopy)
{
    const SessionPtr session = Session();
    const TrackPtr track = AddTrack(session);
    const WavePtr gone = OpenWave(Wav("Take.wav", 2, 48000, 4800));
    std::vector<ClipPtr> clips;
    for (int64_t start : {0, 10000, 20000})
        clips.push_back(ClipOf(session, track, gone, start, 4800));
    CloseSource(session, gone);
    // One second at 44.1 kHz, against the session's 48 kHz.
    const WavePtr slow = OpenWave(Wav("slow.wav", 2, 44100, 44100));
    ASSERT_TRUE(session->LinkMedia(clips[0], slow, false));
    const DocumentPtr copy = session->GetDocumentForClip(clips[0]);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, slow);
    // The clips already belong to the copy while it's being converted, but stay offline, so
    // nothing plays a half-finished sequence.
    for (const ClipPtr& clip : clips) {
        EXPECT_EQ(session->GetDocumentForClip(clip), copy);
        EXPECT_TRUE(clip->IsOffline()) << "silent until the copy is ready";
    }
    // The session can't be closed while a conversion is pending, so CanClose turning true marks
    // the end of the work.
    ASSERT_TRUE(assettest::PumpUntil([&] { return session->CanClose(); }));
    EXPECT_EQ(copy->GetAudioSampleRate(), 48000);
    const auto converted = WaveOf(copy)->GetWaveAsset()->GetAudioSourceSequence(false);
    for (const ClipPtr& clip : clips) {
        EXPECT_FALSE(clip->IsOffline());
        EXPECT_EQ(clip->GetTrueAudioSourceSequence(), converted);
    }
}

TEST_F(Relink, AnAudioClipAndAVideoWithoutItsAudioStayApart)
{
    InstallVideoPlugIn();
    const DocumentList video = Open({Touch("v.fmov")});
    // Opening the movie gives two documents: the video at index 0 and its audio at index 1.
    ASSERT_EQ(video.size(), 2u);
    const auto movie = boost::dynamic_pointer_cast<app::VideoDocument>(video[0]);
    ASSERT_TRUE(movie);
    const SessionPtr session = Session();
    const TrackPtr track = AddTrack(session);
    const WavePtr gone = OpenWave(Wav("Take.wav", 2, 48000, 4800));
    const ClipPtr clip = ClipOf(session, track, gone, 0, 4800);
    CloseSource(session, gone);
    // With its audio: the audio clip plays the video's audio.
    EXPECT_EQ(app::utility::RelinkDocument(session, clip, movie), DocumentPtr(movie));
    // An audio clip can't play the movie itself, so it's attached to the movie's audio document,
    // although the relink call returns the movie.
    EXPECT_EQ(session->GetDocumentForClip(clip), video[1]);
    EXPECT_FALSE(clip->IsOffline());
    // Its audio gone (and not to be opened again): nothing changes.
    app::SessionServices::SetLinkedAudioForVideo(
        [](boost::intrusive_ptr<app::VideoDocument>, bool) { return WavePtr(); });
    EXPECT_FALSE(session->LinkMedia(clip, movie, false));
    EXPECT_FALSE(app::utility::RelinkDocument(session, clip, movie));
    // The clip still has the audio from the successful relink above, so a failed relink doesn't
    // detach what was there.
    EXPECT_EQ(session->GetDocumentForClip(clip), video[1]);
}

TEST_F(Relink, ADecompressingSourcesClipsWaitWithTheEstimatedLength)
{
    // A session at the gated file's rate.
    const SessionPtr session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(SessionPath(u"Slow.hvsx")), 8000,
                                                                  zvmediatypes::CreateStereoChannelLayout(), false);
    const TrackPtr track = AddTrack(session);
    const boost::intrusive_ptr<wavetest::GatedReader> reader(
        new wavetest::GatedReader((folder_ / "take.flac").string(), 2, 20000, 12000));
    hbe::PlioxFileWrapper wrapper =
        wavetest::WrapperOf(reader, hbe::PlioxHandlerID(wavetest::Native(hbe::PlioxHost::kNativePlugin_LSF)));
    const WavePtr source = WaveOf(app::WaveDocument::Create(wavetest::AsWave(app::WaveAsset::Create(
        new app::AssetSpecifier(zvcore::UTF8to16(reader->GetPath())), wrapper, new app::Metadata))));
    app::DocumentManager::Get().AddDocuments({source});
    ASSERT_TRUE(source->GetWaveAsset()->IsDecompressing());
    // One clip covers the entire estimated length. The other uses 5000 samples of it and runs from
    // 30000 to 35000.
    const ClipPtr whole = ClipOf(session, track, source, 0, 20000);
    const ClipPtr trimmed = ClipOf(session, track, source, 30000, 5000);
    for (const ClipPtr& clip : {whole, trimmed}) {
        EXPECT_TRUE(clip->IsOffline());
        // Both clips carry the estimate for the whole source, 20000, including the one that plays
        // just 5000 of it.
        EXPECT_EQ(clip->GetConformingEstimatedDuration(), 20000);
    }
    reader->gate.Open();
    ASSERT_TRUE(assettest::PumpUntil([&] { return !source->GetWaveAsset()->IsDecompressing(); }));
    // The source may finish before the jobs that update its clips, so the queue has to drain
    // before their times are read.
    ASSERT_TRUE(Settled());
    // The clip of full length follows the source when the real length is known: its end moves from
    // 20000 to 12000.
    EXPECT_EQ(whole->GetEndTime(), 12000) << "the real length";
    EXPECT_EQ(trimmed->GetEndTime(), 35000) << "a trimmed clip keeps its length";
    for (const ClipPtr& clip : {whole, trimmed}) {
        EXPECT_FALSE(clip->IsOffline());
        // Zero means that there's no estimate left to wait on.
        EXPECT_EQ(clip->GetConformingEstimatedDuration(), 0);
    }
    // This session was never added to the document manager, so it's closed here by hand.
    session->SetDocumentReadyForClose();
}

TEST_F(Relink, OfflineClipsOfSourcesAtAnotherRatePlayConformedCopies)
{
    const SessionPtr session = Session();
    const TrackPtr track = AddTrack(session);
    const WavePtr slow = OpenWave(Wav("slow.wav", 2, 44100, 44100));
    // The clip starts out playing the 44.1 kHz source directly, with its length counted in the
    // file's own samples.
    const ClipPtr clip = ClipOf(session, track, slow, 0, 44100);
    // As a session opened with such a source leaves it.
    clip->SetOffline(true, true);
    session->TryToFixOfflineClipsFromSampleRateMismatch();
    const DocumentPtr copy = session->GetDocumentForClip(clip);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, slow);
    ASSERT_TRUE(assettest::PumpUntil([&] { return session->CanClose(); }));
    EXPECT_FALSE(clip->IsOffline());
    EXPECT_EQ(clip->GetTrueAudioSourceSequence(), WaveOf(copy)->GetWaveAsset()->GetAudioSourceSequence(false));
    // 44100 samples at 44.1 kHz last one second, which is 48000 samples in the session. The clip's
    // end moves so that it still plays the whole file.
    EXPECT_EQ(clip->GetEndTime(), 48000) << "the file's length at the session's rate";
    // Once the copy has taken over, the session no longer holds on to the original file's
    // document.
    EXPECT_FALSE(session->ReferencesDocument(slow));
}

TEST_F(Relink, TheUnreferencedFilesListsAreKeptApart)
{
    const SessionPtr session = Session();
    // Starts with an entry in the list, so the empty result shows that the call replaces the
    // contents and doesn't append to them.
    app::MultitrackDocument::SpecifierList missing{new app::AssetSpecifier(u"/x.wav")};
    session->GetMissingUnreferencedFiles(missing);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(session->GetUnreferencedFilesCount(), 0u);
    session->SetUnreferencedFiles({new app::AssetSpecifier(u"/a.wav"), new app::AssetSpecifier(u"/b.wav")});
    session->SetMissingUnreferencedFiles({new app::AssetSpecifier(u"/b.wav")});
    // The file /b.wav is in both lists. Setting the missing ones neither adds to nor takes from
    // the count of 2.
    EXPECT_EQ(session->GetUnreferencedFilesCount(), 2u);
    session->GetMissingUnreferencedFiles(missing);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0]->GetPath(), u"/b.wav");
}

// --- the video reference track

class VideoReference : public Relink {
protected:
    void SetUp() override
    {
        Relink::SetUp();
        // The plug-in has to be installed before the movie is opened, because it's what makes the
        // .fmov file readable.
        InstallVideoPlugIn();
        video = Open({Touch("v.fmov")});
        ASSERT_EQ(video.size(), 2u);
        session = Session();
        AddTrack(session);
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
    }
    boost::intrusive_ptr<hbe::VideoClipTrack> ReferenceTrack() const
    {
        return session->GetMultitrackSequence()->GetVideoTrackGroup()->GetVideoClipTrack(0);
    }
    /// The video inserted on the reference track at `time`.
    void InsertVideo(int64_t time)
    {
        app::MultitrackDocument::ClipList clips;
        session->InsertDocuments({video[0]}, clips, time, nullptr, true, 0, INT64_MAX, false, false);
        // A failed ASSERT returns from this helper and not from the calling test, which goes on
        // with the failure recorded.
        ASSERT_TRUE(session->GetReferenceVideoClip());
    }

    // Index 0 is the movie, index 1 the waveform document of its audio.
    DocumentList video;
    SessionPtr session;
};

TEST_F(VideoReference, AnEmptyTrackReplacesThePresentOneAndUndoBringsItBack)
{
    EXPECT_FALSE(session->GetReferenceVideoClip()) << "no track";
    session->InsertVideoReferenceTrack();
    ASSERT_TRUE(ReferenceTrack());
    EXPECT_FALSE(session->GetReferenceVideoClip()) << "an empty track";
    InsertVideo(1000);
    const auto withVideo = ReferenceTrack();
    const auto clip = session->GetReferenceVideoClip();
    EXPECT_EQ(session->GetDocumentForClip(clip), video[0]);
    // 480480 samples are 10.01 s at 48 kHz, which is 300 frames at 30000/1001 frames per second.
    EXPECT_EQ(clip->GetEndTime() - clip->GetStartTime(), 480480);

    session->InsertVideoReferenceTrack();
    // A session has one reference track at a time, so a second insertion replaces the first and
    // the count stays at 1.
    EXPECT_EQ(session->GetMultitrackSequence()->GetVideoTrackGroup()->GetNumTracks(), 1u);
    EXPECT_NE(ReferenceTrack(), withVideo);
    EXPECT_FALSE(session->GetReferenceVideoClip());
    session->GetUndoer()->Undo();
    // Undo puts back the same track object with the same clip, not a rebuilt equal one, so
    // pointers taken earlier are valid for comparison again.
    EXPECT_EQ(ReferenceTrack(), withVideo);
    EXPECT_EQ(session->GetReferenceVideoClip(), clip);

    // Removing all tracks takes the reference track too.
    session->RemoveAllTracks();
    EXPECT_FALSE(ReferenceTrack());
}

TEST_F(VideoReference, TheStreamRunsAtTheTracksScaleUnlessTheMastersDiffers)
{
    const boost::intrusive_ptr<zvplayer::Player> player = hbe::NewPlayerFactory::Create(session->GetMultitrackSequence());
    ASSERT_TRUE(player && player->GetMasterPlaybackStream());
    ASSERT_EQ(player->GetMasterPlaybackStream()->GetTimeScale(), 48000.0);
    // The transport has to have the player before the video is inserted, since the insertion hands
    // the video's stream to the transport's player.
    app::Transport::Get().SetPlayer(player, nullptr);
    InsertVideo(0);
    const auto asset = boost::dynamic_pointer_cast<app::VideoAsset>(video[0]->GetAsset());
    const auto stream = boost::dynamic_pointer_cast<hbe::VideoTrackPlaybackStream>(asset->GetVideoPlaybackStream());
    ASSERT_TRUE(stream);
    EXPECT_EQ(player->GetVideoPlaybackStream(), asset->GetVideoPlaybackStream());
    // Zero means that no scale of its own was requested: the master stream runs at 48000 like the
    // track, so the stream uses the track's scale.
    EXPECT_EQ(stream->GetRequestedTimeScale(), 0.0);
    EXPECT_EQ(stream->GetTrack(), ReferenceTrack());
    // Frame 30 of 29.97 fps at 48 kHz: 30 * 1001 / 30000 s.
    EXPECT_EQ(stream->GetFrameAt(48048), 30);
    // A frame lasts 1601.6 samples, so frame 29 starts at 46446.4 and frame 30 at exactly 48048.
    // One sample earlier is still frame 29.
    EXPECT_EQ(stream->GetFrameAt(48047), 29);
    // The clip's end is exclusive: position 480480 already lies outside and has neither a frame
    // nor a frame rate.
    EXPECT_EQ(stream->GetFrameAt(480480), -1) << "past the clip";
    EXPECT_DOUBLE_EQ(stream->GetFrameRateAt(48048), 30000.0 / 1001.0);
    EXPECT_EQ(stream->GetFrameRateAt(480480), 0.0);

    // The transport's dump shows the video after the audio streams, at the player's position.
    hbe::ActivePlayerManager::Get().SetActivePlayer(player);
    player->SetPosition(48048);
    zvcore::UTF16StringStream out;
    ASSERT_TRUE(zvcore::debug::RunDebugMonitorCallback("app.Transport", out));
    const std::string dump = zvcore::UTF16to8(out.Str());
    EXPECT_NE(dump.find("[0] Multitrack Playback\r\n[1] Video Playback\r\n"
                        "\tPlaying Frame Rate:  29.970029970029969\r\n\tCurrent Video Frame:  30\r\n"),
              std::string::npos)
        << dump;
    hbe::ActivePlayerManager::Get().SetActivePlayer(nullptr);
}

// Undoing the insertion takes the stream from the player. A running player has to be stopped and
// restarted for that, while a stopped one must not be started by it.
TEST_F(VideoReference, TakingTheStreamAwayRestartsOnlyARunningPlayer)
{
    std::vector<std::string> journal;
    const boost::intrusive_ptr<JournalPlayer> player(new JournalPlayer(&journal));
    app::Transport::Get().SetPlayer(player, nullptr);
    InsertVideo(0);
    const auto asset = boost::dynamic_pointer_cast<app::VideoAsset>(video[0]->GetAsset());
    ASSERT_TRUE(player->GetVideoPlaybackStream());
    session->GetUndoer()->Undo();
    EXPECT_FALSE(player->GetVideoPlaybackStream());
    // The stream goes from the asset as well as from the player, so neither keeps one for a track
    // that is no longer there.
    EXPECT_FALSE(asset->GetVideoPlaybackStream());
    EXPECT_TRUE(journal.empty()) << "stopped stays stopped";
    EXPECT_TRUE(player->IsStopped());

    session->GetUndoer()->Redo();
    ASSERT_TRUE(player->GetVideoPlaybackStream());
    player->SetState(zvplayer::Player::kState_Playing);
    // Drops whatever the redo and the state change recorded, so the journal holds just what the
    // undo causes.
    journal.clear();
    session->GetUndoer()->Undo();
    // The order counts: the player stops before the stream is taken and starts again afterwards,
    // and it ends up playing as before.
    EXPECT_EQ(journal, (std::vector<std::string>{"stop for restart", "restart"}));
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FALSE(player->GetVideoPlaybackStream());
    // The transport keeps the player until TearDown, so it's stopped while the journal, a local of
    // this test, still exists.
    player->StopSynchronous(true, true);
}

TEST_F(VideoReference, RelinkingTheReferenceClipTakesTheNewVideosLength)
{
    InsertVideo(1000);
    const auto clip = session->GetReferenceVideoClip();
    // Shortens the clip to 1000 samples. Otherwise the old and new lengths would be equal and the
    // relink's effect on the length couldn't be seen.
    clip->SetTimes(1000, 2000, 0);
    const DocumentList other = Open({Touch("w.fmov")});
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(app::utility::RelinkDocument(session, clip, other[0]), other[0]);
    // The start stays at 1000 and the new video's full length is added, so the clip ends at
    // 481480.
    EXPECT_EQ(clip->GetEndTime(), 1000 + 480480);
    EXPECT_EQ(session->GetDocumentForClip(clip), other[0]);
    EXPECT_FALSE(session->ReferencesDocument(video[0])) << "no clip plays it any more";
    const auto asset = boost::dynamic_pointer_cast<app::VideoAsset>(other[0]->GetAsset());
    // The clip must read from the new file too, not just be listed under its document.
    EXPECT_EQ(clip->GetReader(), asset->GetReader());
    // A waveform document has no video for it.
    EXPECT_FALSE(session->LinkMedia(clip, other[1], false));
}

} // namespace
