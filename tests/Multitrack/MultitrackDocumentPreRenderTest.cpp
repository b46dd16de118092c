// The folders beside a session file, and track pre-renders: the quiet rule, playing and recording,
// the space check, file names and what a finished or failed render leaves.

#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "MixTestSupport.h"
#include "TempFolders.h"
#include "Asset/AssetSpecifier.h"
#include "Document/DocumentManager.h"
#include "Multitrack/MultitrackDocument.h"
#include "Multitrack/MultitrackDocumentSignals.h"
#include "Multitrack/MultitrackInsertionUtilities.h"
#include "Undo/MultiUndoer.h"
#include "Transport/Transport.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/PathUtils.h"
#include "hbe/PreRenderState.h"
#include "hbe/TrackMixdownOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/utility/HighPrecisionTime.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvplayer/Player.h"

namespace {

namespace fs = std::filesystem;
using SessionPtr = boost::intrusive_ptr<app::MultitrackDocument>;
using TrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;
using zvcore::utility::HighPrecisionTime::ScopedManualTickCount;

fs::path PathOf(const zvcore::filesupport::Dir& folder) { return fs::path(folder.NativePath()); }

// Makes stereo sessions at 48000 whose file is named Mix.hvsx in a folder the test picks, so the
// folders beside it can be compared with that place.
class SessionFolders : public hvtest::IsolatedFolders {
protected:
    SessionPtr NewSessionIn(const fs::path& folder)
    {
        zvcore::threads::RegisterMainThread();
        return app::MultitrackDocument::CreateNew(new app::AssetSpecifier(zvcore::UTF8to16((folder / "Mix.hvsx").string())),
                                                  48000, zvmediatypes::CreateStereoChannelLayout(), false);
    }
    // Links in the path are resolved, and the compared paths go through the same call, so two
    // spellings of one folder count as equal. The weak form also accepts a path that does not
    // exist yet.
    fs::path Fallback() const { return fs::weakly_canonical(PathOf(app::GetUserDocumentsVersionDir())); }
};

TEST_F(SessionFolders, SitBesideTheSessionAndAreMadeOnlyWhenWritten)
{
    hvtest::TempDir root;
    const fs::path folder = root / "Song";
    // One folder is there beforehand with a file in it, to show that existing folders are taken
    // over with their contents untouched.
    fs::create_directories(folder / "Rendered Files");
    hvtest::WriteFile(folder / "Rendered Files" / "dummy", "the user's");
    const SessionPtr session = NewSessionIn(folder);
    EXPECT_EQ(PathOf(session->GetRenderedFilesDir()), folder / "Rendered Files");
    EXPECT_EQ(PathOf(session->GetBouncedFilesDir()), folder / "Bounced Files");
    EXPECT_EQ(PathOf(session->GetMergedFilesDir()), folder / "Merged Files");
    // The recording folder takes its name from the folder around the session, Song, and not from
    // the session file, Mix.
    EXPECT_EQ(PathOf(session->GetRecordingHelper()->GetRecordedFilesDir()), folder / "Song_Recorded");
    // The path was already asked for above, so asking alone must not create the folder.
    EXPECT_FALSE(fs::exists(folder / "Merged Files")) << "made on first use";
    EXPECT_EQ(hvtest::ReadFile(folder / "Rendered Files" / "dummy"), "the user's");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Rendered Files"), fs::directory_iterator()), 1)
        << "the probe leaves nothing behind";
    session->SetDocumentReadyForClose();
}

TEST_F(SessionFolders, AFolderThatCannotBeWrittenIsTheUsersFallback)
{
    hvtest::TempDir root;
    const fs::path folder = root / "Song";
    fs::create_directories(folder);
    // Files in the way: no folder can be made under those names.
    for (const char* name : {"Conformed Files", "Rendered Files", "Bounced Files", "Merged Files", "Song_Recorded"})
        hvtest::WriteFile(folder / name, "x");
    const SessionPtr session = NewSessionIn(folder);
    EXPECT_EQ(fs::weakly_canonical(PathOf(session->GetRenderedFilesDir())), Fallback());
    EXPECT_EQ(fs::weakly_canonical(PathOf(session->GetBouncedFilesDir())), Fallback());
    EXPECT_EQ(fs::weakly_canonical(PathOf(session->GetMergedFilesDir())), Fallback());
    EXPECT_EQ(fs::weakly_canonical(PathOf(session->GetRecordingHelper()->GetRecordedFilesDir())), Fallback());
    session->SetDocumentReadyForClose();
}

TEST_F(SessionFolders, ASessionInAReadOnlyFolderUsesTheFallbackForAll)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    hvtest::TempDir root;
    const fs::path folder = root / "Song";
    fs::create_directories(folder);
    // Without the write bit the folder can still be listed and entered, but nothing can be created
    // in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const SessionPtr session = NewSessionIn(folder);
    // The folder is writable again before the paths are asked for, so the expected fallback must
    // have been settled while the session was being made.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(fs::weakly_canonical(PathOf(session->GetRenderedFilesDir())), Fallback());
    EXPECT_EQ(fs::weakly_canonical(PathOf(session->GetMergedFilesDir())), Fallback());
    session->SetDocumentReadyForClose();
}

/// A session in a folder of its own with clip tracks that want pre-rendering.
class TrackPreRender : public SessionFolders {
protected:
    void SetUp() override
    {
        SessionFolders::SetUp();
        session = NewSessionIn(root.Path());
        ASSERT_FALSE(session->GetRenderedFilesDir().IsEmpty());
    }
    // The order matters: running renders end first, then callbacks left on the main queue run
    // while the session is still whole. Only then is it taken from the document manager, the
    // player removed from the transport and the session closed.
    void TearDown() override
    {
        EXPECT_TRUE(asynctest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        asynctest::MainQueue().RunUntilIdle();
        app::DocumentManager::Get().RemoveDocument(session);
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        session->SetDocumentReadyForClose();
        SessionFolders::TearDown();
    }

    /// A track named `name` that wants a pre-render, changed now, playing `length` samples (none:
    /// no clip).
    TrackPtr AddTrack(const zvcore::UTF16String& name, int64_t length = 4800, bool offline = false)
    {
        const TrackPtr track = mixtest::AddTrack(session->GetMultitrackSequence(), 2, name);
        if (length > 0 && offline) {
            // An offline clip has its length without the test signal behind it, so a track of
            // millions of frames costs no sample data.
            const auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, length, 0, mixtest::Format(2), nullptr);
            EXPECT_TRUE(session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, false, true));
        } else if (length > 0) {
            mixtest::AddClip(session->GetMultitrackSequence(), track, mixtest::Source(2, length, mixtest::Signal), 0, length);
        }
        track->GetPreRenderState()->RequestSetMode(true);
        // The quiet time counts from this mark on the manual clock, so a test must advance the
        // clock before the track can be rendered.
        track->SetPreRenderDirtyState(true);
        return track;
    }
    int64_t Update()
    {
        // Starts at -1 so that a result of 0 proves the session wrote the value.
        int64_t missing = -1;
        session->UpdateTrackPreRenders(missing);
        return missing;
    }
    bool Finished()
    {
        // Idle queues alone are not enough: the session must also have given back the bytes it
        // counted for queued renders. False means the wait timed out.
        return asynctest::PumpUntil([this] {
            return hbe::AsyncQueueManager::IsIdle() && !session->GetPreRenderQueuedBytes();
        });
    }
    /// The session active, with a player in the state.
    boost::intrusive_ptr<zvplayer::Player> Play(bool recording)
    {
        // The session must be known to the manager before it can be made active, and the player is
        // handed to the transport before it enters its state.
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
        boost::intrusive_ptr<zvplayer::Player> player = session->GetAsset()->CreatePlayer();
        app::Transport::Get().SetPlayer(player, nullptr);
        player->SetState(zvplayer::Player::kState_Playing, recording);
        return player;
    }

    // Members are destroyed in reverse order, so the folder on disk outlives the session pointer
    // and both overrides below.
    hvtest::TempDir root;
    SessionPtr session;
    // Time stands still unless a test advances it, so the quiet rule does not depend on how fast
    // the machine is.
    ScopedManualTickCount clock{1000000};
    // Reports 2^40 bytes free, so the space check passes whatever the real disk holds.
    hbe::pathutils::ScopedFreeSpace space{uint64_t(1) << 40};
};

TEST_F(TrackPreRender, ATrackIsRenderedOnceQuietForASecondAndThenPlaysItsFile)
{
    const TrackPtr track = AddTrack(u"Drums");
    // Taken before any render exists, as the reference that the pre-rendered file must match
    // sample for sample.
    const mixtest::Planes live = mixtest::Mix(session->GetMultitrackSequence(), 0, 4800);
    clock.AdvanceSeconds(0.5);
    EXPECT_EQ(Update(), 0);
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(track)) << "changed too recently";
    EXPECT_TRUE(track->GetPreRenderDirtyState());

    int started = 0, finished = 0;
    session->GetTrackMixdownOperationStartedSignal().connect([&](auto) { ++started; });
    session->GetTrackMixdownOperationFinishedSignal().connect([&](auto) { ++finished; });
    // Together with the half second above, two seconds have now passed since the change, which is
    // over the one-second limit.
    clock.AdvanceSeconds(1.5);
    EXPECT_EQ(Update(), 0);
    ASSERT_TRUE(session->GetTrackMixdownOperationForTrack(track));
    // The mark is cleared when the render starts, not when it ends, so a change made meanwhile can
    // set it again.
    EXPECT_FALSE(track->GetPreRenderDirtyState());
    ASSERT_TRUE(Finished());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    ASSERT_TRUE(track->GetPreRenderedFile());
    EXPECT_TRUE(fs::exists(PathOf(session->GetRenderedFilesDir()) / "Drums.wav"));
    EXPECT_TRUE(mixtest::Mix(session->GetMultitrackSequence(), 0, 4800) == live);

    // Changed again: the stale file is no longer played.
    track->SetPreRenderDirtyState(true);
    // The clock has not moved since the change, so it is too early for a new render, yet this pass
    // already drops the old file.
    Update();
    EXPECT_FALSE(track->GetPreRenderedFile());
}

TEST_F(TrackPreRender, PlayingHoldsBackWritingAutomationAndRecordingChangesNothing)
{
    const TrackPtr touch = AddTrack(u"Touch"), read = AddTrack(u"Read"), empty = AddTrack(u"Empty", 0);
    touch->SetAutomationMode(hbe::kAutomationMode_Touch);
    read->SetAutomationMode(hbe::kAutomationMode_Read);
    // All three tracks are past the quiet time, so whatever is held back below is held back by the
    // player's state.
    clock.AdvanceSeconds(2.0);

    const boost::intrusive_ptr<zvplayer::Player> player = Play(true);
    EXPECT_EQ(Update(), 0);
    int64_t missing = -1;
    // Cleared by hand so that the mark seen afterwards can only come from PreRenderTrack.
    read->SetPreRenderDirtyState(false);
    session->PreRenderTrack(read, missing);
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(read->GetPreRenderDirtyState()) << "only marked while recording";
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(read));
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(touch));

    player->SetState(zvplayer::Player::kState_Playing, false);
    // PreRenderTrack has just marked the track as changed, so the quiet time must pass again
    // before it can be rendered.
    clock.AdvanceSeconds(2.0);
    EXPECT_EQ(Update(), 0);
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(touch)) << "its automation changes it as it plays";
    EXPECT_TRUE(session->GetTrackMixdownOperationForTrack(read));
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(empty));
    EXPECT_FALSE(empty->GetPreRenderDirtyState()) << "nothing to render: cleared";
    ASSERT_TRUE(Finished());
    player->SetState(zvplayer::Player::kState_Stopped);
}

TEST_F(TrackPreRender, MissingSpaceSwitchesTheTrackOffAndSaysHowMuch)
{
    // 12.5 million stereo float frames: 100,000,000 bytes, 105,000,000 with the margin.
    const TrackPtr track = AddTrack(u"Long", 12500000, true);
    clock.AdvanceSeconds(2.0);
    // Replaces the fixture's large value until the end of this test.
    hbe::pathutils::ScopedFreeSpace little(104000000);
    // 105,000,000 needed less 104,000,000 free leaves 1,000,000 bytes missing.
    EXPECT_EQ(Update(), 1000000);
    EXPECT_FALSE(track->GetPreRenderState()->GetMode());
    // Nothing was rendered, so the track still counts as changed even though its pre-rendering is
    // now off.
    EXPECT_TRUE(track->GetPreRenderDirtyState());
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(track));
}

TEST_F(TrackPreRender, FileNamesStayUniqueAndInsideTheFolder)
{
    // The names cover a duplicate, a path separator, the parent folder and an empty name, each of
    // which could clash or lead out of the folder if used as it is.
    const std::vector<TrackPtr> tracks{AddTrack(u"Vox"), AddTrack(u"Vox"), AddTrack(u"a/b"), AddTrack(u".."),
                                       AddTrack(u"")};
    clock.AdvanceSeconds(2.0);
    EXPECT_EQ(Update(), 0);
    ASSERT_TRUE(Finished());
    const fs::path folder = PathOf(session->GetRenderedFilesDir());
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    // One file for each track shows that no render overwrote another's.
    EXPECT_EQ(files.size(), tracks.size());
    for (const TrackPtr& track : tracks)
        EXPECT_TRUE(track->GetPreRenderedFile()) << zvcore::UTF16to8(track->GetName());
    EXPECT_TRUE(fs::exists(folder / "Vox.wav"));
    EXPECT_TRUE(fs::exists(folder / "Vox_1.wav"));
    // The only entry in the root is the folder of rendered files; a name such as \"..\" taken
    // literally would have put something next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()), 1)
        << "nothing was written beside the folder";
}

TEST_F(TrackPreRender, AStaleRenderIsCancelledAndLeavesNoFile)
{
    // Long enough to be under way when it is cancelled.
    const TrackPtr track = AddTrack(u"Pad", 48000 * 60);
    clock.AdvanceSeconds(2.0);
    Update();
    // The test holds its own pointer, so the status can still be read after the session has
    // forgotten the operation.
    const auto operation = session->GetTrackMixdownOperationForTrack(track);
    ASSERT_TRUE(operation);
    // Only a running render is cancelled.
    ASSERT_TRUE(asynctest::PumpUntil(
        [&] { return operation->GetOperationStatus() != hbe::kAsyncOperationStatus_NotStarted; }));
    session->ClearPreRenderedTrack(track);
    ASSERT_TRUE(Finished());
    EXPECT_NE(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(track));
    EXPECT_FALSE(track->GetPreRenderedFile());
    // The partial file may be deleted slightly after the queues go idle, so the folder is polled.
    EXPECT_TRUE(asynctest::PumpUntil([&] { return fs::is_empty(PathOf(session->GetRenderedFilesDir())); }));
}

TEST_F(TrackPreRender, EditsAndTheirUndoMarkARenderedTrackDirty)
{
    const TrackPtr track = AddTrack(u"Keys"), other = AddTrack(u"Bass", 0);
    const auto clip = boost::dynamic_pointer_cast<hbe::AudioClip>(*track->ClipBegin());
    ASSERT_TRUE(clip);
    // Brings the track back to a clean, rendered state, so that a dirty mark seen after an edit
    // comes from that edit. The two seconds get it past the quiet time.
    const auto render = [&] {
        clock.AdvanceSeconds(2.0);
        Update();
        // A track left without clips is clean without a file.
        return Finished() && !track->GetPreRenderDirtyState() &&
               (track->ClipBegin() == track->ClipEnd() || track->GetPreRenderedFile());
    };
    struct Edit {
        const char* name;
        std::function<void()> apply;
        bool undoable;
    };
    hbe::FadeParams fade = clip->GetFadeInParams();
    fade.endOffset = 480;
    // The edits run in turn on the same clip and build on each other. Removal stands last and is
    // undone, so the clip is back on the track for the move after the loop.
    const std::vector<Edit> edits = {
        {"move", [&] { ASSERT_TRUE(app::utility::MoveAudioClip(session, clip, track, 960)); }, true},
        {"trim", [&] { clip->SetEndTime(clip->GetEndTime() - 480); }, false},
        {"fade", [&] { clip->SetFadeInParams(fade); }, false},
        {"mute", [&] { clip->SetMuted(true); }, false},
        {"remove", [&] { session->RemoveClips({clip}, false); }, true},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        ASSERT_TRUE(render());
        edit.apply();
        EXPECT_TRUE(track->GetPreRenderDirtyState());
        if (!edit.undoable)
            continue;
        // Renders the edited state first; otherwise the mark left by the edit itself would hide
        // whether Undo sets one.
        ASSERT_TRUE(render());
        session->GetUndoer()->Undo();
        EXPECT_TRUE(track->GetPreRenderDirtyState()) << "undone";
    }
    // A clip moved away leaves both tracks changed.
    ASSERT_TRUE(render());
    // The target track must be clean beforehand too, or its mark would prove nothing about the
    // move.
    other->SetPreRenderDirtyState(false);
    ASSERT_TRUE(app::utility::MoveAudioClip(session, clip, other, 0));
    EXPECT_TRUE(track->GetPreRenderDirtyState());
    EXPECT_TRUE(other->GetPreRenderDirtyState());
}

} // namespace
