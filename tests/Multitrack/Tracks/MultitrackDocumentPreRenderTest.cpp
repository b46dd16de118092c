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
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "Racks/EffectsRackEditor.h"
#include "Undo/MultiUndoer.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvCompRack.h"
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

// Turns the program's folder type into a standard path, so the tests can join, compare and list
// folders with the standard library.
fs::path PathOf(const zvcore::filesupport::Dir& folder) { return fs::path(folder.NativePath()); }

// Compares the folders a session reports with the folder its file sits in. NewSessionIn makes the
// session and Fallback gives the path expected when a folder beside the file cannot be made.
class SessionFolders : public hvtest::IsolatedFolders {
protected:
    // The session is named Mix.hvsx inside `folder`, so that folder is where its render, bounce,
    // merge and record folders are expected. The callers make sure that `folder` exists
    // beforehand.
    SessionPtr NewSessionIn(const fs::path& folder)
    {
        zvcore::threads::RegisterMainThread();
        return app::MultitrackDocument::CreateNew(new app::AssetSpecifier(zvcore::UTF8to16((folder / "Mix.hvsx").string())),
                                                  48000, zvmediatypes::CreateStereoChannelLayout(), false);
    }
    // Canonical because the tests compare it with canonical session folders: a place reached
    // through a symbolic link would otherwise differ as text. The weak form also accepts a path
    // whose last parts do not exist.
    fs::path Fallback() const { return fs::weakly_canonical(PathOf(app::GetUserDocumentsVersionDir())); }
};

// One session shows both cases: Rendered Files exists already and holds a file, while Merged Files
// is missing and must only be named, not made.
TEST_F(SessionFolders, SitBesideTheSessionAndAreMadeOnlyWhenWritten)
{
    hvtest::TempDir root;
    const fs::path folder = root / "Song";
    fs::create_directories(folder / "Rendered Files");
    // Here before the session is made. Its content is read back below, and the count of one entry
    // shows that nothing was added to the folder or taken from it.
    hvtest::WriteFile(folder / "Rendered Files" / "dummy", "the user's");
    const SessionPtr session = NewSessionIn(folder);
    EXPECT_EQ(PathOf(session->GetRenderedFilesDir()), folder / "Rendered Files");
    EXPECT_EQ(PathOf(session->GetBouncedFilesDir()), folder / "Bounced Files");
    EXPECT_EQ(PathOf(session->GetMergedFilesDir()), folder / "Merged Files");
    // The recording folder is named after the parent folder, not the session file: Mix.hvsx in
    // Song gives Song_Recorded.
    EXPECT_EQ(PathOf(session->GetRecordingHelper()->GetRecordedFilesDir()), folder / "Song_Recorded");
    // Comes after the call to GetMergedFilesDir, so it shows that asking for the path does not
    // create the folder.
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
    // The blocking files are in place before the session is made, so the result does not depend on
    // whether it tries its folders at creation or on request.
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
    // Read and execute without write: the folder can be listed and entered, but nothing can be
    // created in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const SessionPtr session = NewSessionIn(folder);
    // Write permission is back before the folders are asked for, yet the fallback is still
    // expected: what was found while the session was created has to stand. Restoring it here also
    // leaves the temporary tree removable.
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
        // A fatal failure in SetUp makes the test framework skip the test body, so no render test
        // runs without a folder to write to.
        ASSERT_FALSE(session->GetRenderedFilesDir().IsEmpty());
    }
    // The order matters. Background work is drained first and then the main queue, since either
    // may still refer to the session. Only after that is the session taken from the document
    // manager, the player dropped and the session closed.
    void TearDown() override
    {
        EXPECT_TRUE(asynctest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        asynctest::MainQueue().RunUntilIdle();
        // Runs after every test of this fixture, also after those that never called Play and so
        // never added the session or set a player.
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
        // An offline clip has a length and a format but no source behind it. The space test uses
        // this to get a track of 12.5 million frames without holding the audio in memory.
        if (length > 0 && offline) {
            const auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, length, 0, mixtest::Format(2), nullptr);
            EXPECT_TRUE(session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, false, true));
        } else if (length > 0) {
            mixtest::AddClip(session->GetMultitrackSequence(), track, mixtest::Source(2, length, mixtest::Signal), 0, length);
        }
        track->GetPreRenderState()->RequestSetMode(true);
        // The mark carries the time of the manual clock, so the quiet second counts from here. A
        // test has to advance the clock before Update can start a render.
        track->SetPreRenderDirtyState(true);
        return track;
    }
    // Runs one update pass and returns the bytes of disk space it reports missing. Starting from
    // -1 shows whether the call wrote a result: a test that expects 0 fails if the value was left
    // alone.
    int64_t Update()
    {
        int64_t missing = -1;
        session->UpdateTrackPreRenders(missing);
        return missing;
    }
    // Waits for the worker queues and for the session's count of queued bytes, because idle queues
    // alone do not show that the session has dealt with the finished render. False means that the
    // wait ended without both.
    bool Finished()
    {
        return asynctest::PumpUntil([this] {
            return hbe::AsyncQueueManager::IsIdle() && !session->GetPreRenderQueuedBytes();
        });
    }
    /// The session active, with a player in the state.
    boost::intrusive_ptr<zvplayer::Player> Play(bool recording)
    {
        // The session is added and made active before its player goes to the transport, so the
        // playback state belongs to the active session when Update runs.
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
        boost::intrusive_ptr<zvplayer::Player> player = session->GetAsset()->CreatePlayer();
        app::Transport::Get().SetPlayer(player, nullptr);
        // The recording flag is part of the state call, so a test can turn recording into plain
        // playing by setting the state again on the returned player.
        player->SetState(zvplayer::Player::kState_Playing, recording);
        return player;
    }

    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the folder has to outlast the session that uses it.
    hvtest::TempDir root;
    SessionPtr session;
    // Time stands still unless a test moves it, so the quiet periods are exact and need no real
    // waiting.
    ScopedManualTickCount clock{1000000};
    // Reports 2^40 bytes free, so the space check does not depend on the real disk. A test can put
    // a smaller value on top for its own scope.
    hbe::pathutils::ScopedFreeSpace space{uint64_t(1) << 40};
};

TEST_F(TrackPreRender, ATrackIsRenderedOnceQuietForASecondAndThenPlaysItsFile)
{
    const TrackPtr track = AddTrack(u"Drums");
    // Mixed before any render exists, so this is the reference for the mix that is taken once the
    // file is installed.
    const mixtest::Planes live = mixtest::Mix(session->GetMultitrackSequence(), 0, 4800);
    clock.AdvanceSeconds(0.5);
    EXPECT_EQ(Update(), 0);
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(track)) << "changed too recently";
    EXPECT_TRUE(track->GetPreRenderDirtyState());

    int started = 0, finished = 0;
    // Connected before the update that starts the render, or the start would go uncounted. Both
    // counters must end at exactly 1.
    session->GetTrackMixdownOperationStartedSignal().connect([&](auto) { ++started; });
    session->GetTrackMixdownOperationFinishedSignal().connect([&](auto) { ++finished; });
    // 0.5 and 1.5 make 2 seconds since the change, past the quiet second. The dirty mark has to
    // clear when the render starts, not when it ends, so that a change made during the render can
    // set it again.
    clock.AdvanceSeconds(1.5);
    EXPECT_EQ(Update(), 0);
    ASSERT_TRUE(session->GetTrackMixdownOperationForTrack(track));
    EXPECT_FALSE(track->GetPreRenderDirtyState());
    ASSERT_TRUE(Finished());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    ASSERT_TRUE(track->GetPreRenderedFile());
    EXPECT_TRUE(fs::exists(PathOf(session->GetRenderedFilesDir()) / "Drums.wav"));
    // Exact equality, with no tolerance: installing the file must not alter a single sample of the
    // mix.
    EXPECT_TRUE(mixtest::Mix(session->GetMultitrackSequence(), 0, 4800) == live);

    // Changed again: the stale file is no longer played.
    track->SetPreRenderDirtyState(true);
    // The clock has not moved since the change. The stale file goes with the first update, while a
    // new render would still have to wait out the quiet second.
    Update();
    EXPECT_FALSE(track->GetPreRenderedFile());
}

// Three tracks separate the cases: Touch writes automation as it plays, Read only follows it and
// Empty has no clip. While recording, neither Touch nor Read may start; in plain playing Read
// starts and Touch still waits.
TEST_F(TrackPreRender, PlayingHoldsBackWritingAutomationAndRecordingChangesNothing)
{
    const TrackPtr touch = AddTrack(u"Touch"), read = AddTrack(u"Read"), empty = AddTrack(u"Empty", 0);
    touch->SetAutomationMode(hbe::kAutomationMode_Touch);
    read->SetAutomationMode(hbe::kAutomationMode_Read);
    // Already past the quiet second, so only the recording can explain why nothing starts in the
    // next update.
    clock.AdvanceSeconds(2.0);

    const boost::intrusive_ptr<zvplayer::Player> player = Play(true);
    EXPECT_EQ(Update(), 0);
    int64_t missing = -1;
    // Cleared by hand so that the mark checked below can only come from PreRenderTrack and not
    // from AddTrack.
    read->SetPreRenderDirtyState(false);
    session->PreRenderTrack(read, missing);
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(read->GetPreRenderDirtyState()) << "only marked while recording";
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(read));
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(touch));

    player->SetState(zvplayer::Player::kState_Playing, false);
    // PreRenderTrack has just marked Read again, so another quiet period must pass before an
    // update may render it.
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
    hbe::pathutils::ScopedFreeSpace little(104000000);
    // 105,000,000 bytes needed less 104,000,000 free leaves 1,000,000 missing. The smaller free
    // space above replaces the fixture's value until this test ends.
    EXPECT_EQ(Update(), 1000000);
    EXPECT_FALSE(track->GetPreRenderState()->GetMode());
    // Switching the mode off must not pass for a finished render: the track still has a change
    // that no file holds.
    EXPECT_TRUE(track->GetPreRenderDirtyState());
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(track));
}

TEST_F(TrackPreRender, FileNamesStayUniqueAndInsideTheFolder)
{
    // A duplicate, a path separator, a parent folder reference and an empty name: each must still
    // end up as a file of its own.
    const std::vector<TrackPtr> tracks{AddTrack(u"Vox"), AddTrack(u"Vox"), AddTrack(u"a/b"), AddTrack(u".."),
                                       AddTrack(u"")};
    clock.AdvanceSeconds(2.0);
    EXPECT_EQ(Update(), 0);
    ASSERT_TRUE(Finished());
    const fs::path folder = PathOf(session->GetRenderedFilesDir());
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    // If two tracks shared a name, one render would replace the other and the count would fall
    // below 5.
    EXPECT_EQ(files.size(), tracks.size());
    for (const TrackPtr& track : tracks)
        EXPECT_TRUE(track->GetPreRenderedFile()) << zvcore::UTF16to8(track->GetName());
    EXPECT_TRUE(fs::exists(folder / "Vox.wav"));
    EXPECT_TRUE(fs::exists(folder / "Vox_1.wav"));
    // The session lies directly in the temporary root, so the rendered folder is the only entry
    // expected there. A name used as a path could put a file beside it and raise the count to 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()), 1)
        << "nothing was written beside the folder";
}

TEST_F(TrackPreRender, AStaleRenderIsCancelledAndLeavesNoFile)
{
    // Long enough to be under way when it is cancelled.
    const TrackPtr track = AddTrack(u"Pad", 48000 * 60);
    clock.AdvanceSeconds(2.0);
    Update();
    // Held by the test because the session must forget the operation once it is cancelled, while
    // its final status is still read below.
    const auto operation = session->GetTrackMixdownOperationForTrack(track);
    ASSERT_TRUE(operation);
    // Only a running render is cancelled.
    ASSERT_TRUE(asynctest::PumpUntil(
        [&] { return operation->GetOperationStatus() != hbe::kAsyncOperationStatus_NotStarted; }));
    session->ClearPreRenderedTrack(track);
    ASSERT_TRUE(Finished());
    // Other end states pass. Completed would mean that the cancel had no effect on the running
    // render.
    EXPECT_NE(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(track));
    EXPECT_FALSE(track->GetPreRenderedFile());
    // Polled and not checked once, since the partial file may be deleted a little after the queues
    // fall idle.
    EXPECT_TRUE(asynctest::PumpUntil([&] { return fs::is_empty(PathOf(session->GetRenderedFilesDir())); }));
}

TEST_F(TrackPreRender, EditsAndTheirUndoMarkARenderedTrackDirty)
{
    const TrackPtr track = AddTrack(u"Keys"), other = AddTrack(u"Bass", 0);
    const auto clip = boost::dynamic_pointer_cast<hbe::AudioClip>(*track->ClipBegin());
    ASSERT_TRUE(clip);
    // Brings the track to a clean, rendered state and reports whether that worked. Without it a
    // dirty mark left by one edit would make the check on the next edit pass by itself.
    const auto render = [&] {
        clock.AdvanceSeconds(2.0);
        Update();
        // A track left without clips is clean without a file.
        return Finished() && !track->GetPreRenderDirtyState() &&
               (track->ClipBegin() == track->ClipEnd() || track->GetPreRenderedFile());
    };
    // `undoable` tells the loop whether to take the row back. It is false for the rows that call
    // the clip's own setters, since those calls do not involve the session or its undoer.
    struct Edit {
        const char* name;
        std::function<void()> apply;
        bool undoable;
    };
    // Built before the table and alive as long as it is, because the fade row captures it by
    // reference and reads it only when the row runs.
    hbe::FadeParams fade = clip->GetFadeInParams();
    fade.endOffset = 480;
    const std::vector<Edit> edits = {
        {"move", [&] { ASSERT_TRUE(app::utility::MoveAudioClip(session, clip, track, 960)); }, true},
        {"trim", [&] { clip->SetEndTime(clip->GetEndTime() - 480); }, false},
        {"fade", [&] { clip->SetFadeInParams(fade); }, false},
        {"mute", [&] { clip->SetMuted(true); }, false},
        {"remove", [&] { session->RemoveClips({clip}, false); }, true},
    };
    // The rows share one clip and build on each other: trim, fade and mute stay in effect, while
    // move and remove are undone. So the clip is back on its track for the move after the loop.
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        ASSERT_TRUE(render());
        edit.apply();
        // No update runs between the edit and this check, so the edit itself has to set the mark.
        EXPECT_TRUE(track->GetPreRenderDirtyState());
        if (!edit.undoable)
            continue;
        // Rendered once more so that a mark found after Undo comes from the undo and not from the
        // edit before it.
        ASSERT_TRUE(render());
        session->GetUndoer()->Undo();
        EXPECT_TRUE(track->GetPreRenderDirtyState()) << "undone";
    }
    // A clip moved away leaves both tracks changed.
    ASSERT_TRUE(render());
    // Cleared by hand so that the mark checked below can only come from the clip's arrival.
    other->SetPreRenderDirtyState(false);
    ASSERT_TRUE(app::utility::MoveAudioClip(session, clip, other, 0));
    EXPECT_TRUE(track->GetPreRenderDirtyState());
    EXPECT_TRUE(other->GetPreRenderDirtyState());
}

TEST_F(TrackPreRender, AnEditOfTheSourceDocumentMarksTheTracksThatPlayItEachTime)
{
    const auto wave = boost::dynamic_pointer_cast<app::WaveDocument>(
        app::WaveDocument::CreateNew(u"Take", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false));
    ASSERT_TRUE(wave);
    const auto source = wave->GetWaveAsset()->GetAudioSourceSequence(false);
    hbe::AudioSelection audio;
    mixtest::Source(2, 4800, mixtest::Signal)->CopyAllBlocksInTimeRange(audio, 0, -1);
    ASSERT_TRUE(source->AddAudio(audio, false));
    // Vocals gets a clip that plays the wave document's own source sequence, so an edit of that
    // document changes what the track plays. Bass plays a source of its own and serves as the
    // control.
    const TrackPtr track = AddTrack(u"Vocals", 0), other = AddTrack(u"Bass");
    mixtest::AddClip(session->GetMultitrackSequence(), track, source, 0, 4800);
    // Waits for the wave document's processing job as well as the queues, because the work of a
    // step may go on after the call that began it returns.
    const auto settled = [&] {
        return asynctest::PumpUntil([&] {
            return hbe::AsyncQueueManager::IsIdle() && !wave->GetWaveAsset()->GetCurrentProcessingJob(true);
        });
    };
    clock.AdvanceSeconds(2.0);
    Update();
    ASSERT_TRUE(Finished());
    ASSERT_TRUE(track->GetPreRenderedFile() && other->GetPreRenderedFile());
    const mixtest::Planes original = mixtest::Mix(session->GetMultitrackSequence(), 0, 4800);

    // `inverted` is whether the source is upside down after the step, and so whether the mix
    // should differ from the one taken before any edit.
    struct Step {
        const char* name;
        std::function<bool()> apply;
        bool inverted;
    };
    const std::vector<Step> steps = {
        {"edit", [&] { wave->Invert(); return true; }, true},
        {"undo", [&] { return wave->GetUndoer()->Undo(); }, false},
        {"redo", [&] { return wave->GetUndoer()->Redo(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Gives the step a time of its own, so the stamp check can tell its mark from that of an
        // earlier step.
        clock.AdvanceSeconds(0.25);
        ASSERT_TRUE(step.apply());
        ASSERT_TRUE(settled());
        EXPECT_TRUE(track->GetPreRenderDirtyState());
        EXPECT_EQ(track->GetDirtyTimeStamp(), clock.Get()) << "stamped now";
        EXPECT_FALSE(other->GetPreRenderDirtyState()) << "its clip plays another source";

        // Half a second after the step is too soon for a new render, but this update must already
        // drop the stale file. The mix below therefore plays the clip live.
        clock.AdvanceSeconds(0.5);
        Update();
        EXPECT_FALSE(track->GetPreRenderedFile()) << "the stale file is not played";
        EXPECT_TRUE(other->GetPreRenderedFile());
        const mixtest::Planes live = mixtest::Mix(session->GetMultitrackSequence(), 0, 4800);
        // The inverted source must differ from the original by more than 0.01 and the undone one
        // must not, so the rows expect true, false, true.
        EXPECT_EQ(mixtest::MaxDifference(live, original) > 0.01, step.inverted);

        // 0.5 and 1.5 make 2 seconds since the step, so this update may render. The result is
        // compared with the live mix taken just before it.
        clock.AdvanceSeconds(1.5);
        Update();
        ASSERT_TRUE(Finished());
        ASSERT_TRUE(track->GetPreRenderedFile()) << "rendered again once quiet";
        EXPECT_FALSE(track->GetPreRenderDirtyState());
        EXPECT_LT(mixtest::MaxDifference(mixtest::Mix(session->GetMultitrackSequence(), 0, 4800), live), 1e-6)
            << "the new file holds the source as it is now";
    }
    // The clip goes before the wave document closes, so the session no longer plays a source that
    // belongs to a closed document.
    session->RemoveClips({*track->ClipBegin()}, false);
    wave->SetDocumentReadyForClose();
}

/// A rendered track whose rack holds two effects, as the rows below change it.
class TrackRackPreRender : public TrackPreRender {
protected:
    void SetUp() override
    {
        TrackPreRender::SetUp();
        track = AddTrack(u"Keys");
        clip = boost::dynamic_pointer_cast<hbe::AudioClip>(*track->ClipBegin());
        ASSERT_TRUE(clip);
        rack = track->GetAudioHvCompRack();
        // Slots 0 and 1 are filled and the others left empty. The table below relies on it: it
        // inserts at 2, moves an effect to 5 and switches off the empty slot 9.
        rack->SetSlotInfo(0, Effect(u"hv.Amplify"));
        rack->SetSlotInfo(1, Effect(u"hv.AnalogDelay"));
        // The clip has a rack apart from the track's. Its output is part of the rendered file too,
        // so a change there must mark the track.
        clip->GetOrCreateAudioHvCompRack()->SetSlotInfo(0, Effect(u"hv.Amplify"));
    }
    // Uses the format of `track`, so the track has to be added before the first call.
    hbe::AudioHvCompRack::SlotInfo Effect(const zvcore::UTF16String& id) const
    {
        return hbe::AudioHvCompRack::CreateSlotInfo(id, track->GetAudioFormat(), true);
    }
    /// Rendered anew and installed, clean.
    bool Render()
    {
        clock.AdvanceSeconds(2.0);
        Update();
        return Finished() && !track->GetPreRenderDirtyState() && track->GetPreRenderedFile();
    }
    // Sends the action through the session's undoer, which lets the loop undo and redo it. A null
    // action fails here and does not reach the undoer.
    void Post(const boost::intrusive_ptr<zvundo::Action>& action)
    {
        ASSERT_TRUE(action);
        ASSERT_TRUE(session->GetUndoer()->PostAction(action));
    }
    boost::intrusive_ptr<app::AudioComponentEditor> EditorOf(const boost::intrusive_ptr<hbe::AudioComponent>& component)
    {
        return app::AudioComponentEditor::Create(component);
    }
    // Asks the rack on each call, because rows insert, remove and reorder effects: a component
    // kept from earlier might no longer be in that slot.
    hbe::AudioHvCompRack::SlotInfo Slot(unsigned slot) const { return rack->GetSlotInfo(slot); }

    TrackPtr track;
    boost::intrusive_ptr<hbe::AudioClip> clip;
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack;
};

TEST_F(TrackRackPreRender, ChangesToWhatTheFileHoldsMarkTheTrackAndOthersKeepTheFile)
{
    using Editor = app::EffectsRackEditor;
    // `marks` is whether the change makes the file stale, and `undoable` whether the loop should
    // undo and redo it through the session's undoer.
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool marks;
        bool undoable;
    };
    // The rows run in order on one track. Undoable ones are taken back at the end of their turn,
    // but the others stay in effect, such as the bypassed effect in slot 1 and the muted track. A
    // new row has to allow for what earlier rows left.
    const std::vector<Change> changes = {
        // The rack and the clips' racks are in the file...
        {"effect inserted", [&] { Post(Editor(rack).CreateSetAudioComponentAction(Effect(u"hv.Amplify"), 2)); },
         true, true},
        {"effect removed", [&] { Post(Editor(rack).CreateRemoveAudioComponentAction(1)); }, true, true},
        {"effects reordered", [&] { Post(Editor(rack).CreateMoveRackEffectAction(1, 0, true)); }, true, true},
        {"rack bypassed", [&] { Post(Editor(rack).CreateSetRackPowerAction(false)); }, true, true},
        {"slot switched off", [&] { Post(Editor(rack).CreateSetSlotPowerAction(0, false)); }, true, true},
        {"effect parameter",
         [&] { Post(EditorOf(Slot(0).component)->CreateSetParameterAction(app::kModifyKeyframesDescription, 0, 0.5f, 0.75f, {})); },
         true, true},
        {"rack cleared", [&] { Post(Editor(rack).CreateClearRackAction()); }, true, true},
        {"effect bypassed", [&] { Slot(1).component->SetBypass(true); }, true, false},
        {"clip's effect removed", [&] { Post(Editor(clip->GetAudioHvCompRack()).CreateRemoveAudioComponentAction(0)); },
         true, true},
        {"clip's volume envelope",
         [&] { Post(EditorOf(clip->GetVolumeComp())->CreateSetKeyframesAction(app::kModifyKeyframesDescription, false, hbe::AudioGainComp::kVolume, {}, {{0.5f, 100}})); },
         true, true},
        {"clip's volume", [&] { clip->GetVolumeComp()->SetParam(hbe::AudioGainComp::kVolume, 0.5f); }, true, false},
        {"clip's pan", [&] { clip->GetVolumeComp()->SetParam(hbe::AudioGainComp::kPan, 50.0f); }, true, false},
        {"clip's pan envelope",
         [&] { Post(EditorOf(clip->GetVolumeComp())->CreateSetKeyframesAction(app::kModifyKeyframesDescription, false, hbe::AudioGainComp::kPan, {}, {{0.75f, 100}})); },
         true, true},
        {"phase inverted", [&] { track->SetPhaseInverted(true); }, true, false},
        // ...what comes after the rack is not.
        {"fader volume",
         [&] { Post(EditorOf(track->GetFaderComp())->CreateSetParameterAction(app::kModifyKeyframesDescription, hbe::AudioFaderComp::kVolume, 1.0f, 0.5f, {})); },
         false, true},
        {"volume automation",
         [&] { Post(EditorOf(track->GetFaderComp())->CreateSetKeyframesAction(app::kModifyKeyframesDescription, false, hbe::AudioFaderComp::kVolume, {}, {{0.5f, 100}})); },
         false, true},
        {"pan", [&] { track->GetFaderComp()->SetParam(hbe::AudioFaderComp::kPan, 50.0f); }, false, false},
        {"mute", [&] { track->SetMute(true); }, false, false},
        {"solo", [&] { track->SetSolo(true); }, false, false},
        {"sum to mono", [&] { track->SetSumToMono(true); }, false, false},
        {"equaliser bypassed", [&] { track->GetEQComp()->SetBypass(true); }, false, false},
        {"automation mode", [&] { track->SetAutomationMode(hbe::kAutomationMode_Off); }, false, false},
        // Changes inside the rack that leave what it renders alone.
        {"effect moved to an empty slot, order kept", [&] { Post(Editor(rack).CreateMoveRackEffectAction(1, 5, true)); },
         false, true},
        {"empty slot switched off", [&] { Post(Editor(rack).CreateSetSlotPowerAction(9, false)); }, false, true},
        {"rack renamed", [&] { rack->SetName(u"Other"); }, false, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        ASSERT_TRUE(Render());
        clock.AdvanceSeconds(0.25);
        change.apply();
        // Checked before any update runs, so the change alone must set the mark or leave it clear.
        EXPECT_EQ(track->GetPreRenderDirtyState(), change.marks);
        if (change.marks) {
            EXPECT_EQ(track->GetDirtyTimeStamp(), clock.Get()) << "stamped now";
        }
        if (!change.undoable)
            continue;
        // Undo and then Redo, each from a fresh render so that its mark cannot be left over from
        // the step before. Redo leaves the change in force, which is why the row needs one more
        // Undo at its end.
        for (const bool undo : {true, false}) {
            ASSERT_TRUE(Render());
            ASSERT_TRUE(undo ? session->GetUndoer()->Undo() : session->GetUndoer()->Redo());
            EXPECT_EQ(track->GetPreRenderDirtyState(), change.marks) << (undo ? "undone" : "redone");
        }
        // A missing mark is not enough: the next update must also leave the installed file in
        // place, as it would drop that of a dirty track.
        if (!change.marks) {
            Update();
            EXPECT_TRUE(track->GetPreRenderedFile()) << "a good render is kept";
        }
        // Back as it was for the next row.
        ASSERT_TRUE(session->GetUndoer()->Undo());
    }
}

TEST_F(TrackRackPreRender, ARackChangeDropsTheStaleFileAndRendersAgainOnceQuiet)
{
    ASSERT_TRUE(Render());
    const mixtest::Planes before = mixtest::Mix(session->GetMultitrackSequence(), 0, 4800);
    const boost::intrusive_ptr<hbe::AudioComponent> amplify = Slot(0).component;
    // Starts from the parameter's present value and goes to 6.0, a change large enough for the
    // mixes to differ by more than the 0.01 checked below.
    Post(EditorOf(amplify)->CreateSetParameterAction(app::kModifyKeyframesDescription, 0, amplify->GetParam(0), 6.0f, {}));

    clock.AdvanceSeconds(0.5);
    EXPECT_EQ(Update(), 0);
    EXPECT_FALSE(track->GetPreRenderedFile()) << "the stale file is not played";
    EXPECT_FALSE(session->GetTrackMixdownOperationForTrack(track)) << "changed too recently";
    // The stale file is gone and no render has begun, so this mix runs through the changed rack
    // itself. It becomes the reference for the new file.
    const mixtest::Planes live = mixtest::Mix(session->GetMultitrackSequence(), 0, 4800);
    EXPECT_GT(mixtest::MaxDifference(live, before), 0.01) << "the change is heard";

    // Brings the time since the change to 2 seconds, past the quiet second that held back the
    // update before.
    clock.AdvanceSeconds(1.5);
    EXPECT_EQ(Update(), 0);
    ASSERT_TRUE(session->GetTrackMixdownOperationForTrack(track));
    ASSERT_TRUE(Finished());
    ASSERT_TRUE(track->GetPreRenderedFile());
    EXPECT_LT(mixtest::MaxDifference(mixtest::Mix(session->GetMultitrackSequence(), 0, 4800), live), 1e-6)
        << "the new file holds the changed rack";
}

} // namespace
