/*
 * Checks the undoable actions that a sequence editor builds for adding, removing, locking, muting,
 * looping and merging clips. Each test sets up a small session, asks the editor for an action, and
 * calls Redo and Undo on it directly, with no history in between. The result is read back from the
 * sequence and the clips: which track a clip is on, its crossfade links and fades, and its flags.
 * Whole clip states saved beforehand show whether undo restores everything. Labels, types,
 * playback safety and the number of child actions are checked where they matter.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvundo/MultiAction.h"

namespace {

using app::MultitrackSequenceEditor;
using edtest::ClipState;
using edtest::Crossfade;
using edtest::Session;
using ClipTrackMap = MultitrackSequenceEditor::ClipTrackMap;

// Makes a new stereo file at 48000 for a track to hold. The result can be null, so the caller
// checks it before use.
boost::intrusive_ptr<hbe::afs::VirtualAudioFile> PreRenderedFile()
{
    return hbe::afs::AudioFileSystem::AudioFileCreateNormal(48000, zvmediatypes::CreateStereoChannelLayout());
}

TEST(AddRemoveClips, AddsAndRemovesWithTheirCrossfadesAndPreRenders)
{
    Session session;
    auto editor = MultitrackSequenceEditor::Create(session.sequence);
    // On track 1 each clip overlaps the next by 1000: a and b share 2000 to 3000, b and c share
    // 5000 to 6000. Track 2 gets a single clip, for the case where a track becomes empty.
    auto a = session.Add(0, 3000, session.track1);
    auto b = session.Add(2000, 6000, session.track1);
    auto c = session.Add(5000, 9000, session.track1);
    auto only = session.Add(0, 1000, session.track2);
    Crossfade(a, b);
    Crossfade(b, c);
    auto file1 = PreRenderedFile(), file2 = PreRenderedFile();
    ASSERT_TRUE(file1 && file2);
    session.sequence->SetPreRenderedFile(session.track1, file1);
    session.sequence->SetPreRenderedFile(session.track2, file2);
    // Taken once the crossfades exist, so a comparison after undo covers the links and fades too.
    const ClipState before[] = {ClipState::Of(a), ClipState::Of(b), ClipState::Of(c)};

    // b crossfades at both ends: its removal unlinks both neighbours; the track keeps its file.
    auto remove = editor->CreateRemoveAudioSourceSequenceClipsAction({{b, session.track1}});
    EXPECT_TRUE(app::IsPlaybackSafe(remove));
    EXPECT_EQ(remove->GetActionString(), u"Remove Audio Clips");
    EXPECT_EQ(remove->GetActionType(), app::kHistoryActionType_RemoveAudioClips);
    remove->Redo();
    EXPECT_FALSE(session.sequence->TrackForClip(b));
    EXPECT_FALSE(a->GetTailCrossfadeClip());
    EXPECT_FALSE(c->GetHeadCrossfadeClip());
    // The fade-out came with the crossfade into b and has to go with it.
    EXPECT_FALSE(a->HasFadeOut());
    EXPECT_EQ(session.track1->GetPreRenderedFile(), file1) << "other clips remain on the track";
    remove->Undo();
    EXPECT_EQ(session.sequence->TrackForClip(b), session.track1);
    // The neighbours were changed by the removal without being listed in it, so their states have
    // to return as well.
    EXPECT_EQ(ClipState::Of(a), before[0]);
    EXPECT_EQ(ClipState::Of(b), before[1]);
    EXPECT_EQ(ClipState::Of(c), before[2]);

    // Two clips that crossfade with each other, removed together, come back linked.
    auto pair = editor->CreateRemoveAudioSourceSequenceClipsAction({{a, session.track1}, {b, session.track1}});
    // Here one link joins two removed clips and another joins b to c, which stays. Undo has to
    // bring back both kinds.
    pair->Redo();
    pair->Undo();
    EXPECT_EQ(ClipState::Of(a), before[0]);
    EXPECT_EQ(ClipState::Of(b), before[1]);
    EXPECT_EQ(ClipState::Of(c), before[2]);

    // The only clip of a track: the track's pre-rendered file goes first.
    auto last = editor->CreateRemoveAudioSourceSequenceClipsAction({{only, session.track2}});
    last->Redo();
    EXPECT_FALSE(session.track2->GetPreRenderedFile());
    last->Undo();
    EXPECT_EQ(session.sequence->TrackForClip(only), session.track2);

    // Adding is a plain action; undo takes the clip off again.
    auto added = edtest::MakeClip(20000, 21000);
    auto add = editor->CreateAddAudioSourceSequenceClipsAction({{added, session.track2}});
    EXPECT_FALSE(app::IsPlaybackSafe(add));
    EXPECT_EQ(add->GetActionString(), u"Add Audio Clips");
    EXPECT_EQ(add->GetActionType(), app::kHistoryActionType_AddAudioClips);
    add->Redo();
    EXPECT_EQ(session.sequence->TrackForClip(added), session.track2);
    EXPECT_GE(session.sequence->GetDuration(), 21000) << "the time line reaches the added clip";
    add->Undo();
    EXPECT_FALSE(session.sequence->TrackForClip(added));

    // Clips of any kind off their containers.
    auto videoTrack = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"V");
    session.sequence->InsertVideoClipTrack(videoTrack, 0);
    auto video = hbe::VideoClip::Create(nullptr);
    ASSERT_TRUE(session.sequence->AddVideoClip(video, videoTrack));
    // Maps each clip to a plain pointer to its container, so one action can take clips off tracks
    // of different kinds. The map does not keep the containers alive; the sequence and the local
    // pointers do.
    MultitrackSequenceEditor::ClipContainerMap any;
    any[video] = videoTrack.get();
    any[c] = session.track1.get();
    auto removeAny = editor->CreateRemoveClipsAction(any);
    // Unlike the removal of audio clips alone, this general removal is not marked as safe during
    // playback.
    EXPECT_FALSE(app::IsPlaybackSafe(removeAny));
    EXPECT_EQ(removeAny->GetActionType(), app::kHistoryActionType_RemoveClips);
    removeAny->Redo();
    EXPECT_FALSE(session.sequence->TrackForClip(video));
    EXPECT_FALSE(session.sequence->TrackForClip(c));
    removeAny->Undo();
    EXPECT_EQ(session.sequence->TrackForClip(video), videoTrack);
    EXPECT_EQ(session.sequence->TrackForClip(c), session.track1);
}

TEST(ClipStates, EachClipGetsItsOwnStateBack)
{
    Session session;
    auto editor = MultitrackSequenceEditor::Create(session.sequence);
    auto a = session.Add(0, 1000, session.track1);
    auto b = session.Add(2000, 3000, session.track1);
    auto video = hbe::VideoClip::Create(nullptr);
    // One clip starts out locked and the other muted. An undo that merely flipped the flag, or
    // cleared it for all, would be caught.
    a->SetLockedInTime(true);
    b->SetMuted(true);

    // The list mixes audio with a video clip that is on no track, and names one clip twice.
    auto lock = editor->CreateLockClipsAction({a, b, video, a}, true);
    EXPECT_EQ(lock->GetActionString(), u"Lock Clips in Time");
    EXPECT_EQ(lock->GetActionType(), app::kHistoryActionType_LockInTime);
    EXPECT_TRUE(app::IsPlaybackSafe(lock));
    lock->Redo();
    EXPECT_TRUE(a->IsLockedInTime());
    EXPECT_TRUE(b->IsLockedInTime());
    EXPECT_TRUE(video->IsLockedInTime()) << "locking covers every kind";
    lock->Undo();
    EXPECT_TRUE(a->IsLockedInTime()) << "its own earlier state, not the opposite";
    EXPECT_FALSE(b->IsLockedInTime());
    EXPECT_FALSE(video->IsLockedInTime());

    auto mute = editor->CreateMuteClipsAction({a, b, video}, true);
    EXPECT_EQ(mute->GetActionType(), app::kHistoryActionType_MuteClips);
    mute->Redo();
    EXPECT_TRUE(a->IsMuted());
    mute->Undo();
    EXPECT_FALSE(a->IsMuted());
    // This clip was muted before the action, so undo leaves it muted while the other one is
    // unmuted.
    EXPECT_TRUE(b->IsMuted());

    auto loop = editor->CreateLoopClipsAction({a, video}, true);
    EXPECT_EQ(loop->GetActionString(), u"Loop Clips");
    EXPECT_EQ(loop->GetActionType(), app::kHistoryActionType_LoopClips);
    EXPECT_TRUE(app::IsPlaybackSafe(loop));
    // The cast to a reference throws if the action is not a MultiAction, which fails the test. The
    // single child is the loop switch itself.
    EXPECT_EQ(dynamic_cast<zvundo::MultiAction&>(*loop).size(), 1u) << "looping on adds no trims";
    loop->Redo();
    EXPECT_TRUE(a->IsLooped());
    loop->Undo();
    EXPECT_FALSE(a->IsLooped());
}

TEST(ClipStates, LoopingOffShowsTheWholeSourceOnce)
{
    Session session;
    auto editor = MultitrackSequenceEditor::Create(session.sequence);
    // A looped clip over 3.5 passes of a 2000-sample source, from in-point 500.
    auto looped = hbe::AudioSourceSequenceClip::CreateClip(1000, 8000, 500,
                                                           hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000),
                                                           edtest::MakeSource(2000));
    session.sequence->AddAudioSourceSequenceClip(looped, session.track1, false, true);
    looped->SetLooped(true);
    // Fade offsets count from the clip's start. The clip is 7000 long, so this fade covers its
    // last 1000 and ends exactly at its end.
    looped->SetFadeOutParams(edtest::Fade(6000, 7000, false));
    // An offline clip whose source length is unknown keeps its times.
    auto offline = session.Add(10000, 12000, session.track1);
    offline->SetLooped(true);
    const ClipState before = ClipState::Of(looped), offlineBefore = ClipState::Of(offline);

    auto unloop = editor->CreateLoopClipsAction({looped, offline}, false);
    // The switch handles both clips as one child. Only the clip with a known source length gets a
    // trim.
    EXPECT_EQ(dynamic_cast<zvundo::MultiAction&>(*unloop).size(), 2u) << "the switch and one trim";
    unloop->Redo();
    EXPECT_FALSE(looped->IsLooped());
    EXPECT_EQ(looped->GetStartTime(), 1000);
    // The start stays at 1000 and one full pass of the source is 2000 long, so the end moves from
    // 8000 to 3000.
    EXPECT_EQ(looped->GetEndTime(), 3000);
    // The in-point goes from 500 back to 0, as the clip would otherwise not show the source from
    // its beginning.
    EXPECT_EQ(looped->GetContentInPoint(), 0);
    // The offset is again relative to the start: 3000 minus 1000 is 2000, where it was 7000
    // before.
    EXPECT_EQ(looped->GetFadeOutParams().endOffset, 2000) << "the fade-out at the new end";
    EXPECT_EQ(offline->GetEndTime(), 12000);
    unloop->Undo();
    EXPECT_EQ(ClipState::Of(looped), before);
    EXPECT_TRUE(looped->IsLooped());
    EXPECT_EQ(ClipState::Of(offline), offlineBefore);
}

TEST(MergeClips, OneStepOrNothing)
{
    Session session;
    auto editor = MultitrackSequenceEditor::Create(session.sequence);
    auto a = session.Add(0, 1000, session.track1);
    auto b = session.Add(1000, 2000, session.track1);
    auto merged = edtest::MakeClip(0, 2000);
    int further = 0;
    // Counts up on redo and down on undo, so 1 and then 0 show that an extra action passed to the
    // merge runs once in each direction.
    struct Counting : zvundo::Action {
        int& count;
        explicit Counting(int& c) : zvundo::Action(true, false, u"group"), count(c) {}
        void RedoSelf() override { ++count; }
        void UndoSelf() override { --count; }
    };

    // The arguments are the clips to add, the clips to remove and further actions to run in the
    // same step. The merged clip goes to another track than its sources, so the two maps cannot be
    // confused.
    auto merge = editor->CreateMergeClipsAction({{merged, session.track2}},
                                                {{a, session.track1}, {b, session.track1}}, {new Counting(further)});
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->GetActionString(), u"Merge Clips");
    EXPECT_EQ(merge->GetActionType(), app::kHistoryActionType_MergeClips);
    merge->Redo();
    EXPECT_EQ(session.sequence->TrackForClip(merged), session.track2);
    EXPECT_FALSE(session.sequence->TrackForClip(a));
    EXPECT_EQ(further, 1);
    merge->Undo();
    EXPECT_FALSE(session.sequence->TrackForClip(merged));
    EXPECT_EQ(session.sequence->TrackForClip(a), session.track1);
    EXPECT_EQ(session.sequence->TrackForClip(b), session.track1);
    EXPECT_EQ(further, 0);

    // Nothing to add: the removal still happens.
    auto removeOnly = editor->CreateMergeClipsAction({}, {{a, session.track1}}, {});
    ASSERT_TRUE(removeOnly);
    removeOnly->Redo();
    EXPECT_FALSE(session.sequence->TrackForClip(a));
    removeOnly->Undo();
    // With all three lists empty the result is null rather than an empty action, so callers have
    // to test it before use.
    EXPECT_FALSE(editor->CreateMergeClipsAction({}, {}, {})) << "nothing at all";
}

} // namespace
