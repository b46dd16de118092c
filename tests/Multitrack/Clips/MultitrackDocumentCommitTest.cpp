// Finished drags as undo entries (moves and copies, with new tracks for clips dropped on buses,
// trims, fade handles, slips), the fade commands of the clip context, the crossfade search and the
// fade update of a drag's records.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "MultitrackDocumentTestAccess.h"
#include "SessionTestSupport.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/ClipMove.h"
#include "hbe/VideoClipTrack.h"
#include "zvundo/MultiAction.h"

namespace {

using namespace sessiontest;
using app::MultitrackDocument;
using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;
using ClipMoveList = MultitrackDocument::ClipMoveList;
using Staying = MultitrackDocument::TrackClipMoves;
using Fade = hbe::FadeParams;
using edtest::ClipState;

// Each test gets its own session and plays a whole gesture on it: select, begin, continue, in most
// cases update the fades, then commit and undo. The begin call fills one list with records of the
// moving clips and a second, keyed by track, with records of the clips that stay. The continue and
// fade steps write to those records, and the commit turns them into one undo entry.
class DragCommit : public ::testing::Test {
protected:
    // The entries of the undo history hold the session, so it has to be closed here and not just
    // released.
    void TearDown() override { session_->SetDocumentReadyForClose(); }

    // Puts a stereo 48 kHz clip over [start, end) on the track, playing its source from sample 0.
    // The default source of 100000 samples is longer than the clips, which leaves their tails room
    // to grow.
    ClipPtr Clip(const TrackPtr& track, int64_t start, int64_t end, int64_t sourceLength = 100000)
    {
        ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(
            start, end, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), edtest::MakeSource(sourceLength));
        session_->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false);
        // Fade offsets count from the clip's start, so an empty fade-out begins and ends at the
        // clip's length. A clip from 600 to 2000 gets 1400 for both.
        clip->SetFadeOutParams(edtest::Fade(end - start, end - start, false));
        return clip;
    }
    void Select(const std::vector<MultitrackDocument::ClipPtr>& clips)
    {
        session_->GetClipSelectionManager()->ReplaceSelection(clips, true);
    }
    // The raw pointer owns nothing, so use it before the history changes again.
    zvundo::Action* Newest() const { return session_->GetUndoer()->CouldUndoAction().get(); }
    // Read before and after a command, this tells whether the command posted an entry.
    size_t Entries() const { return session_->GetUndoer()->size(); }
    boost::intrusive_ptr<hbe::BusTrack> AddBus()
    {
        auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
        session_->GetMultitrackSequence()->InsertBusTrack(bus, 1000, false);
        return bus;
    }
    int ClipTracks() const { return session_->GetMultitrackSequence()->GetAudioTrackGroup()->GetNumAudioClipTracks(); }

    SessionPtr session_ = NewSession(200000);
};

// --- the crossfade search

TEST_F(DragCommit, CrossfadeSearchFindsTheOverlappingNeighbourUnlessAThirdClipTouches)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr a = Clip(track, 0, 1000);
    const ClipPtr b = Clip(track, 600, 2000);
    // The value -1 is no possible overlap, so the 400 expected below must come from the call.
    int64_t overlap = -1;
    // The flag picks the side: false searches at the clip's tail, true at its head. Here a ends at
    // 1000 and b starts at 600, so 400 samples are shared, and both directions must report the
    // same number.
    EXPECT_EQ(session_->GetPotentialCrossfadeClip(a, false, overlap), b);
    EXPECT_EQ(overlap, 400);
    EXPECT_EQ(session_->GetPotentialCrossfadeClip(b, true, overlap), a);
    EXPECT_EQ(overlap, 400);
    // Nothing lies before a or after b, so the outer sides have no candidate.
    EXPECT_FALSE(session_->GetPotentialCrossfadeClip(a, true, overlap));
    EXPECT_FALSE(session_->GetPotentialCrossfadeClip(b, false, overlap));

    // A clip lying in the overlap, even one of length 0, spoils it.
    const ClipPtr c = Clip(track, 700, 800);
    EXPECT_FALSE(session_->GetPotentialCrossfadeClip(a, false, overlap));
    EXPECT_FALSE(session_->GetPotentialCrossfadeClip(b, true, overlap));
    // With c gone, the clip of length 0 added next is the only thing that can spoil the overlap
    // from 600 to 1000.
    session_->GetMultitrackSequence()->RemoveAudioSourceSequenceClip(c, track);
    const ClipPtr point = Clip(track, 900, 900);
    EXPECT_FALSE(session_->GetPotentialCrossfadeClip(a, false, overlap));
    // Armed for recording, it takes no part.
    point->ArmForRecord(true);
    EXPECT_EQ(session_->GetPotentialCrossfadeClip(a, false, overlap), b);
    // Arming the neighbour itself also rules it out, so the search comes back empty.
    b->ArmForRecord(true);
    EXPECT_FALSE(session_->GetPotentialCrossfadeClip(a, false, overlap));
    // An existing partner is the answer, with no overlap.
    b->ArmForRecord(false);
    // The helper links the two clips directly. They still share 400 samples, yet the overlap is
    // reported as 0 for a pair that is already linked.
    edtest::Crossfade(a, b);
    EXPECT_EQ(session_->GetPotentialCrossfadeClip(a, false, overlap), b);
    EXPECT_EQ(overlap, 0);
}

// --- fade commands

TEST_F(DragCommit, ACrossfadeShortensTheFadeItWouldOverlapAndUndoRestoresBoth)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr a = Clip(track, 0, 1000);
    const ClipPtr b = Clip(track, 600, 2000);
    // This fade-in reaches 200 samples into the overlap, which starts at offset 600 of a, so it
    // collides with the crossfade made below.
    a->SetFadeInParams(edtest::Fade(0, 800, true));
    // The snapshots come after the setup calls. Those change the clips directly and not through
    // the history, so undo leads back to this state and no further.
    const ClipState beforeA = ClipState::Of(a), beforeB = ClipState::Of(b);
    session_->CreateCrossfade(a, false);
    EXPECT_EQ(a->GetTailCrossfadeClip(), b);
    EXPECT_EQ(b->GetHeadCrossfadeClip(), a);
    // The fade-out fills the overlap, from 600 to 1000 in a's own offsets. The fade-in is cut from
    // 800 to 600, so the two fades of a meet without overlapping.
    EXPECT_EQ(a->GetFadeOutParams().beginOffset, 600);
    EXPECT_EQ(a->GetFadeOutParams().endOffset, 1000);
    EXPECT_EQ(a->GetFadeInParams().endOffset, 600);
    EXPECT_TRUE(a->IsAutoCrossfadeAllowed());
    // Once linked, a second request changes nothing.
    const size_t entries = Entries();
    session_->CreateCrossfade(a, false);
    EXPECT_EQ(Entries(), entries);

    // One undo must restore the links and fades of both clips, including the length of 800 that
    // a's fade-in lost.
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(ClipState::Of(a), beforeA);
    EXPECT_EQ(ClipState::Of(b), beforeB);
}

TEST_F(DragCommit, APlainFadeIsATenthOfTheSourceAndAtLeastOneSample)
{
    const TrackPtr track = AddTrack(session_);
    // A tenth of 9 samples is 0 in whole numbers, so the lower bound of one sample decides the
    // length.
    const ClipPtr tiny = Clip(track, 0, 9, 9);
    const ClipPtr second = Clip(track, 1000, 49000, 48000);
    session_->CreateNormalFade(tiny, true);
    EXPECT_EQ(tiny->GetFadeInParams().endOffset, 1);
    session_->CreateNormalFade(second, false);
    // Source and clip are both 48000 samples long, so a tenth is 4800 and the fade-out runs from
    // 43200 to the clip's end at 48000.
    EXPECT_EQ(second->GetFadeOutParams().beginOffset, 48000 - 4800);
    EXPECT_EQ(second->GetFadeOutParams().endOffset, 48000);
    // A plain fade already there stays.
    const size_t entries = Entries();
    session_->CreateNormalFade(second, false);
    EXPECT_EQ(Entries(), entries);
}

TEST_F(DragCommit, ACrossfadeTurnsIntoPlainFadesAndForbidsAutomaticCrossfades)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr a = Clip(track, 0, 1000);
    const ClipPtr b = Clip(track, 600, 2000);
    edtest::Crossfade(a, b);
    // Asking for a plain fade on a linked side breaks the link on both clips. They still overlap
    // by 400 samples afterwards, and the cleared flag on a marks that the pair is not to be
    // crossfaded again automatically.
    session_->CreateNormalFade(a, false);
    EXPECT_FALSE(a->GetTailCrossfadeClip());
    EXPECT_FALSE(b->GetHeadCrossfadeClip());
    EXPECT_TRUE(a->HasFadeOut());
    EXPECT_FALSE(a->IsAutoCrossfadeAllowed());
}

TEST_F(DragCommit, RemovingAndRestylingFadesPostOnlyWhatChanges)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr a = Clip(track, 0, 1000);
    const ClipPtr b = Clip(track, 600, 2000);
    // This counter follows the expected history: a step that must post compares with ++entries,
    // and a step that must change nothing compares with entries as it stands.
    size_t entries = Entries();
    session_->RemoveFade(a, true);
    EXPECT_EQ(Entries(), entries) << "an empty fade";

    // The helper works on the clips directly and posts nothing, so the counter stays valid across
    // this call.
    edtest::Crossfade(a, b);
    session_->ChangeFadeStyle(a, false, true);
    EXPECT_EQ(Entries(), entries) << "the curve it has";
    // The first flag picks the side and the second the curve, where true is logarithmic. The pair
    // already had that curve, so only this call has something to change.
    session_->ChangeFadeStyle(a, false, false);
    EXPECT_EQ(Entries(), ++entries);
    EXPECT_FALSE(a->GetFadeOutParams().logarithmic);
    // The vertical modifier depends on both curve and shape, so switching the curve has to
    // recompute it, here with the cosine formula for shape 0.
    EXPECT_EQ(a->GetFadeOutParams().verticalModifier, dsp::GetCosineVerticalModifier(0.0f));
    session_->ChangeCrossFadeLinkType(a, false, true);
    EXPECT_EQ(Entries(), entries) << "the link it has";
    session_->ChangeCrossFadeLinkType(a, false, false);
    EXPECT_EQ(Entries(), ++entries);
    EXPECT_FALSE(a->GetFadeOutParams().symmetricLink);

    // Removing one side of a crossfade also drops the link and forbids automatic crossfades on the
    // clip. The clips still overlap, so the permission has to be given back explicitly, as the
    // last call does.
    session_->RemoveFade(a, false);
    EXPECT_EQ(Entries(), ++entries);
    EXPECT_EQ(Newest()->GetActionString(), u"Remove Fade");
    EXPECT_FALSE(a->HasFadeOut());
    EXPECT_FALSE(a->GetTailCrossfadeClip());
    EXPECT_FALSE(a->IsAutoCrossfadeAllowed());
    session_->SetClipAutoCrossfade(a, true);
    EXPECT_TRUE(a->IsAutoCrossfadeAllowed());
}

TEST_F(DragCommit, TheDefaultFadeIsLogarithmicAndSymmetricWithoutPreferences)
{
    const Fade fade = session_->GetDefaultFadeParams();
    EXPECT_TRUE(fade.logarithmic);
    EXPECT_TRUE(fade.symmetricLink);
    EXPECT_EQ(fade.shape, int32_t(dsp::kDefaultFadeShapeValue));
    // The defaults describe a curve only. Equal offsets mean they carry no fade length of their
    // own.
    EXPECT_EQ(fade.beginOffset, fade.endOffset);
}

// --- moves

TEST_F(DragCommit, ClipsDroppedOnABusGoToOneNewTrackInItsPlace)
{
    const TrackPtr first = AddTrack(session_);
    const TrackPtr second = AddTrack(session_);
    const auto busA = AddBus();
    const auto busB = AddBus();
    const ClipPtr x = Clip(first, 0, 1000);
    const ClipPtr y = Clip(second, 2000, 3000);
    const int tracksBefore = ClipTracks();
    // One case: the target bus of each moving record, and how many tracks the commit must create.
    // The records of x and y use the entries in that order.
    struct Row {
        const char* what;
        std::vector<boost::intrusive_ptr<hbe::Track>> to;
        int newTracks;
    } rows[] = {{"one bus", {busA, busA}, 1}, {"two buses", {busA, busB}, 2}};
    for (const Row& row : rows) {
        // The records are built by hand, without a begin step, so that each can be pointed at a
        // chosen bus. The clips are reused by the next row, which works because every pass ends
        // with an undo.
        ClipMoveList moves{new hbe::ClipMove(x, first), new hbe::ClipMove(y, second)};
        for (size_t i = 0; i < moves.size(); ++i)
            moves[i]->newTrack = row.to[i];
        // Read the index before the commit: the new track takes this place, and the bus no longer
        // has it afterwards.
        const int busIndex = busA->GetIndex();
        std::vector<MultitrackDocument::GroupPtr> groups;
        session_->MoveClips(moves, {}, groups, app::kClipCopyType_Move);
        // The number of new tracks follows the number of different buses, not of clips: two clips
        // dropped on one bus share a track, and two buses give two tracks.
        EXPECT_EQ(ClipTracks(), tracksBefore + row.newTracks) << row.what;
        const auto group = session_->GetMultitrackSequence()->GetAudioTrackGroup();
        const auto made = group->GetTrackAtIndex(busIndex);
        // A bus is no AudioClipTrack, so the cast yields null if the bus still stands at its old
        // index.
        EXPECT_TRUE(dynamic_cast<hbe::AudioClipTrack*>(made.get())) << row.what;
        EXPECT_EQ(session_->GetMultitrackSequence()->TrackForClip(x), made) << row.what;
        // Undo has to remove the new tracks as well as return the clips, or the next row would
        // start from a wrong track count.
        ASSERT_TRUE(session_->GetUndoer()->Undo()) << row.what;
        EXPECT_EQ(ClipTracks(), tracksBefore) << row.what;
        EXPECT_EQ(session_->GetMultitrackSequence()->TrackForClip(x), first) << row.what;
    }

    // A record that would need a new track but did not come from an audio track posts nothing.
    const auto video = hbe::VideoClipTrack::Create(hbe::VideoFormat(30, 640, 480), 48000, u"Video");
    ClipMoveList moves{new hbe::ClipMove(x, first)};
    // The clip is still an audio clip on an audio track and the target is a bus as before. Only
    // this field names a video track, so the refusal rests on it.
    moves[0]->previousDestinationTrack = video;
    moves[0]->newTrack = busA;
    const size_t entries = Entries();
    std::vector<MultitrackDocument::GroupPtr> groups;
    session_->MoveClips(moves, {}, groups, app::kClipCopyType_Move);
    // The refusal must leave no trace, neither an entry in the history nor a track created
    // halfway.
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(ClipTracks(), tracksBefore);
}

TEST_F(DragCommit, ACopyingDragLeavesTheCopiesSelectedAndUndoTakesThemAway)
{
    const TrackPtr first = AddTrack(session_);
    const auto bus = AddBus();
    const ClipPtr a = Clip(first, 0, 1000);
    const ClipPtr b = Clip(first, 2000, 3000);
    Select({a, b});
    // With the sources grouped, the copying drag has to make a group for the copies too.
    session_->GroupSelectedClips();
    const size_t groupsBefore = session_->GetClipGroupManager()->GetSelectionCount();
    const int tracksBefore = ClipTracks();

    ClipMoveList moving;
    Staying staying;
    MultitrackDocument::GroupMap made;
    // For a copying drag the moving records hold clones, while a and b go to the staying records.
    // The map gets one entry for each new group, with the group it was copied from as the value.
    session_->BeginClipMove(moving, staying, app::kClipCopyType_Copy, false, made);
    // Both deltas are passed by reference and come back clamped, so they have to be variables.
    int64_t timeDelta = 5000;
    int trackDelta = 1;
    ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving));
    // The bus is the row below the first track, so a track delta of 1 lands on it. This makes the
    // commit create a clip track.
    ASSERT_EQ(moving[0]->newTrack, boost::intrusive_ptr<hbe::Track>(bus));
    // The fades are worked out on the records after the last move step and before the commit,
    // which writes the records to the clips.
    session_->UpdateFades(moving, staying);
    std::vector<MultitrackDocument::GroupPtr> groups;
    // The keys are the new groups. They are handed to the commit because they are not registered
    // with the group manager before it.
    for (const auto& [group, source] : made)
        groups.push_back(group);
    session_->MoveClips(moving, staying, groups, app::kClipCopyType_Copy);

    EXPECT_EQ(ClipTracks(), tracksBefore + 1);
    const auto selected = session_->GetClipSelectionManager()->GetSelection();
    ASSERT_EQ(selected.size(), 2u);
    for (const auto& clip : selected) {
        EXPECT_NE(clip, a);
        EXPECT_NE(clip, b);
        // The copies start at 0 + 5000 and 2000 + 5000, and neither source clip may be left in the
        // selection.
        EXPECT_GE(clip->GetStartTime(), 5000);
    }
    EXPECT_EQ(session_->GetClipGroupManager()->GetSelectionCount(), groupsBefore + 1);
    // The sources stay on their track, and the copies went to the newly made one.
    EXPECT_EQ(first->Count(), 2u);

    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(ClipTracks(), tracksBefore);
    EXPECT_EQ(session_->GetClipGroupManager()->GetSelectionCount(), groupsBefore);
    EXPECT_EQ(session_->GetMultitrackSequence()->GetAudioTrackGroup()->GetNumAudioClipTracks(), tracksBefore);
    // Redo must bring back the track and the selection of the copies, not only the clips.
    ASSERT_TRUE(session_->GetUndoer()->Redo());
    EXPECT_EQ(ClipTracks(), tracksBefore + 1);
    EXPECT_EQ(session_->GetClipSelectionManager()->GetSelectionCount(), 2u);
}

TEST_F(DragCommit, AMoveUndoesAndRedoesEveryFieldOfEveryClip)
{
    const TrackPtr first = AddTrack(session_);
    const TrackPtr second = AddTrack(session_);
    const ClipPtr a = Clip(first, 0, 1000);
    const ClipPtr b = Clip(first, 600, 2000);
    const ClipPtr c = Clip(second, 5000, 7000);
    edtest::Crossfade(a, b);
    const std::vector<ClipPtr> clips{a, b, c};
    // Takes the state of all three clips in a fixed order, so that whole vectors can be compared.
    // Clips that do not move are included because their links change as well.
    auto states = [&] {
        std::vector<ClipState> all;
        for (const ClipPtr& clip : clips)
            all.push_back(ClipState::Of(clip));
        return all;
    };
    const auto before = states();

    // b leaves a and lands over the end of c on the second track, crossfading with it.
    Select({b});
    ClipMoveList moving;
    Staying staying;
    MultitrackDocument::GroupMap made;
    session_->BeginClipMove(moving, staying, app::kClipCopyType_Move, false, made);
    // Shifting b by 6000 puts it at 6600 to 8000. The clip c ends at 7000, so b's head overlaps
    // c's tail by 400 samples.
    int64_t timeDelta = 6000;
    int trackDelta = 1;
    ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving));
    // This step changes staying records too: a loses its partner and c gains one, which is why the
    // commit below needs both lists.
    session_->UpdateFades(moving, staying);
    std::vector<MultitrackDocument::GroupPtr> groups;
    session_->MoveClips(moving, staying, groups, app::kClipCopyType_Move);
    EXPECT_EQ(b->GetStartTime(), 6600);
    EXPECT_EQ(session_->GetMultitrackSequence()->TrackForClip(b), second);
    EXPECT_FALSE(a->GetTailCrossfadeClip());
    EXPECT_EQ(b->GetHeadCrossfadeClip(), c);
    EXPECT_EQ(c->GetTailCrossfadeClip(), b);
    const auto after = states();
    // Without this check, a move that did nothing would also pass the undo and redo comparisons.
    EXPECT_NE(after, before);

    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(states(), before);
    ASSERT_TRUE(session_->GetUndoer()->Redo());
    EXPECT_EQ(states(), after);
}

// --- trims, fades and slips

TEST_F(DragCommit, ATrimIsOneEntryThatUndoes)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr clip = Clip(track, 1000, 3000);
    clip->SetFadeOutParams(edtest::Fade(1500, 2000, false));
    Select({clip});
    ClipMoveList moving;
    Staying staying;
    session_->BeginClipTrim(moving, staying, false);
    // The pointer starts on the clip's end at 3000 and moves back by 400, with a minimum length of
    // 1. The clip then ends at 2600 and is 1600 long, so its fade-out must end at offset 1600
    // instead of 2000.
    session_->ContinueTrimTail(3000, -400, 1, moving);
    session_->UpdateFades(moving, staying);
    session_->TrimClips(moving, staying, false);
    EXPECT_EQ(clip->GetEndTime(), 2600);
    EXPECT_EQ(clip->GetFadeOutParams().endOffset, 1600);
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(clip->GetEndTime(), 3000);
    EXPECT_EQ(clip->GetFadeOutParams().endOffset, 2000);
}

TEST_F(DragCommit, AFadeDragOfACrossfadedPairMovesThePartnerInTheSameEntry)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr a = Clip(track, 0, 1000);
    const ClipPtr b = Clip(track, 600, 2000, 100000);
    // The in-point leaves b 5000 samples of source before its head. With an in-point of 0 its head
    // could not move earlier.
    b->SetContentInPoint(5000);
    edtest::Crossfade(a, b);
    const ClipState beforeA = ClipState::Of(a), beforeB = ClipState::Of(b);
    Select({a});
    ClipMoveList moving;
    Staying staying;
    session_->BeginClipFade(moving, staying, false);
    // The fade-out of a begins at 600, and dragging it by -200 widens the crossfade to 400. The
    // head of b has to follow to 400, with its in-point going from 5000 to 4800, so that its sound
    // keeps its place on the timeline.
    session_->ContinueFadeOut(600, -200, 0, moving, MultitrackDocument::kForceFadeShape_None, {});
    const size_t entries = Entries();
    // Although only a is selected, its partner is changed by this call too, and both changes share
    // one entry.
    session_->FadeClips(moving, staying, false);
    EXPECT_EQ(Entries(), entries + 1);
    EXPECT_EQ(Newest()->GetActionString(), u"Adjust Fade Out");
    EXPECT_EQ(a->GetFadeOutParams().beginOffset, 400);
    EXPECT_EQ(b->GetStartTime(), 400);
    EXPECT_EQ(b->GetContentInPoint(), 4800);
    EXPECT_EQ(b->GetHeadCrossfadeClip(), a);
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(ClipState::Of(a), beforeA);
    EXPECT_EQ(ClipState::Of(b), beforeB);
}

TEST_F(DragCommit, AFadeDragThatOnlySwitchesTheCurveSetsNoFade)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr clip = Clip(track, 0, 1000);
    clip->SetFadeInParams(edtest::Fade(0, 300, true, 20, true));
    Select({clip});
    ClipMoveList moving;
    Staying staying;
    session_->BeginClipFade(moving, staying, true);
    // Neither the handle nor the shape moves here. The force mode takes just the curve from the
    // last argument, which is not logarithmic.
    session_->ContinueFadeIn(300, 0, 0, moving, MultitrackDocument::kForceFadeShape_CurveType,
                             edtest::Fade(0, 0, true, 0, false));
    // The record does carry the new curve, so what keeps it off the clip is the commit and not the
    // drag step.
    ASSERT_FALSE(moving[0]->newFadeIn.logarithmic);
    session_->FadeClips(moving, staying, true);
    const auto* entry = dynamic_cast<zvundo::MultiAction*>(Newest());
    ASSERT_TRUE(entry);
    // The commit posts its entry even when no record gives it a fade to set, so the entry holds no
    // actions.
    EXPECT_TRUE(entry->empty());
    EXPECT_TRUE(clip->GetFadeInParams().logarithmic);
    // No records at all still post the (empty) entry.
    const size_t entries = Entries();
    session_->FadeClips({}, staying, false);
    EXPECT_EQ(Entries(), entries + 1);
    EXPECT_EQ(Newest()->GetActionString(), u"Adjust Fade Out");
}

TEST_F(DragCommit, ASlipMovesTheContentInsideItsSource)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr clip = Clip(track, 1000, 2000, 5000);
    session_->SlipClip(clip, 700);
    EXPECT_EQ(clip->GetContentInPoint(), 700);
    EXPECT_EQ(clip->GetStartTime(), 1000);
    // The clip plays 1000 of 5000 samples, so its in-point cannot pass 4000. The slip from 700 by
    // 100000 stops there.
    session_->SlipClip(clip, 100000);
    EXPECT_EQ(clip->GetContentInPoint(), 4000);
    session_->SlipClip(clip, -100000);
    EXPECT_EQ(clip->GetContentInPoint(), 0);
    // One undo goes from 0 back to 4000 and not to 700, so each slip is an entry of its own.
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(clip->GetContentInPoint(), 4000);
}

// --- the fade update

/// Every fade and partner field of the records.
struct RecordFades {
    Fade in, out;
    // The partners are compared by address. That works between the real records and their copies
    // because both refer to the same clips.
    hbe::AudioClip* head;
    hbe::AudioClip* tail;
    friend bool operator==(const RecordFades&, const RecordFades&) = default;
};

// The result is keyed by clip because the two sides compared hold different record objects. Each
// clip of a move has its record in just one of the two lists, so no entry overwrites another.
std::map<const hbe::Clip*, RecordFades> FadesOf(const ClipMoveList& moving, const Staying& staying)
{
    std::map<const hbe::Clip*, RecordFades> all;
    for (const auto& move : moving)
        all[move->clip.get()] = {move->newFadeIn, move->newFadeOut, move->newHeadCrossfadeClip.get(),
                                 move->newTailCrossfadeClip.get()};
    for (const auto& [track, move] : staying)
        all[move->clip.get()] = {move->newFadeIn, move->newFadeOut, move->newHeadCrossfadeClip.get(),
                                 move->newTailCrossfadeClip.get()};
    return all;
}

/// Random drags of `moving` clips of three rows of 40, each step's fade update beside the pass over
/// every staying record of each touched track.
void ExpectFadeUpdatesOfTheWholeTracks(uint32_t seed, size_t movingCount)
{
    // A fixed seed makes a failure repeatable, and the message below names the round and the step.
    std::mt19937 random(seed);
    for (int round = 0; round < 12; ++round) {
        const SessionPtr session = NewSession(10000000, u"Random.hvsx");
        std::vector<TrackPtr> tracks{AddTrack(session), AddTrack(session), AddTrack(session)};
        std::vector<ClipPtr> clips;
        // Clips in a row with gaps, some of them crossfaded with the one before.
        for (const TrackPtr& track : tracks) {
            int64_t at = 0;
            ClipPtr previous;
            for (int i = 0; i < 40; ++i) {
                const int64_t length = 1000 + int64_t(random() % 3000);
                const bool overlap = previous && random() % 3 == 0;
                // An overlap is 100 to 399 samples long and a clip at least 1000, so the overlaps
                // at both ends of a clip cannot meet and no three clips share a sample.
                const int64_t start = overlap ? previous->GetEndTime() - 100 - int64_t(random() % 300)
                                              : at + int64_t(random() % 2000);
                ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(
                    start, start + length, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), nullptr);
                session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false);
                clip->SetFadeOutParams(edtest::Fade(length, length, false));
                if (overlap)
                    edtest::Crossfade(previous, clip);
                clips.push_back(clip);
                previous = clip;
                // The extra sample keeps a clip that is not meant to overlap from touching the one
                // before it.
                at = clip->GetEndTime() + 1;
            }
        }
        std::shuffle(clips.begin(), clips.end(), random);
        const std::vector<MultitrackDocument::ClipPtr> selected(clips.begin(), clips.begin() + std::ptrdiff_t(movingCount));
        session->GetClipSelectionManager()->ReplaceSelection(selected, true);
        ClipMoveList moving;
        Staying staying;
        MultitrackDocument::GroupMap made;
        session->BeginClipMove(moving, staying, app::kClipCopyType_Move, false, made);
        // Automatic crossfades are switched on or off at random for the whole drag, so both ways
        // of choosing partners are compared.
        app::MultitrackDocumentTestAccess::SetGestureFadeValues(*session, random() % 2 == 0,
                                                               session->GetDefaultFadeParams());
        for (int step = 0; step < 6; ++step) {
            int64_t timeDelta = int64_t(random() % 8000) - 4000;
            int trackDelta = int(random() % 3) - 1;
            session->ContinueClipMove(timeDelta, trackDelta, moving);
            // The whole tracks: every staying record of each touched track.
            ClipMoveList fullMoving;
            Staying fullStaying;
            std::map<const hbe::ClipMove*, ClipMovePtr> copies;
            // Copy the records after the move step and before the fade update, so that both
            // calculations start from the same positions and the same earlier fades.
            for (const auto& move : moving)
                fullMoving.push_back(new hbe::ClipMove(*move));
            for (const auto& [track, move] : staying)
                fullStaying.emplace(track, new hbe::ClipMove(*move));
            std::map<MultitrackDocument::TrackPtr, MultitrackDocument::ClipMoveRun> ranges;
            std::set<MultitrackDocument::TrackPtr> touched;
            // Yields, for each track, the run of fullMoving that lies on it, and the set of
            // touched tracks. A touched track can lack a run, so the lookup below must allow for
            // that.
            session->GetTrackMoveInfo(ranges, touched, fullMoving);
            for (const auto& track : touched) {
                ClipMoveList list;
                if (const auto run = ranges.find(track); run != ranges.end())
                    list.assign(run->second.first, run->second.second);
                const auto range = fullStaying.equal_range(track);
                for (auto it = range.first; it != range.second; ++it)
                    list.push_back(it->second);
                // The list holds pointers to the copied records, so the fades are written into
                // fullMoving and fullStaying without touching the real ones.
                session->ProcessTrackFades(track, list);
            }
            // The real records carry their fades on into the next step, so a wrong value can also
            // show up later in the same drag.
            session->UpdateFades(moving, staying);
            EXPECT_EQ(FadesOf(moving, staying), FadesOf(fullMoving, fullStaying)) << "round " << round << " step " << step;
        }
        // The fixture closes only its own session, so each session made in this loop is closed
        // here.
        session->SetDocumentReadyForClose();
    }
}

TEST_F(DragCommit, TheFadeUpdateAgreesWithTheWholeTracks) { ExpectFadeUpdatesOfTheWholeTracks(20270101, 3); }

TEST_F(DragCommit, TheFadeUpdateOfADragOfNearlyEveryClipAgreesWithTheWholeTracks)
{
    // Four clips stay: each track is read only around the moving clips' spans.
    ExpectFadeUpdatesOfTheWholeTracks(20270103, 116);
}

TEST_F(DragCommit, AFadeUpdateSeesTheLinksMadeSinceTheLastStep)
{
    // A and B overlap without a crossfade and automatic crossfades are off: only a link on the
    // clips keeps one. M moves just before A, far from B.
    const TrackPtr track = AddTrack(session_);
    const ClipPtr m = Clip(track, 0, 100);
    const ClipPtr a = Clip(track, 10000, 11000);
    const ClipPtr b = Clip(track, 10600, 12000);
    Select({m});
    ClipMoveList moving;
    Staying staying;
    MultitrackDocument::GroupMap made;
    session_->BeginClipMove(moving, staying, app::kClipCopyType_Move, false, made);
    // With automatic crossfades off, the 400 samples shared by a and b are no reason to link them.
    app::MultitrackDocumentTestAccess::SetGestureFadeValues(*session_, false, session_->GetDefaultFadeParams());
    // The record is kept by pointer because the fade updates write into this same object.
    ClipMovePtr recordOfA;
    for (const auto& [on, move] : staying)
        if (move->clip == a)
            recordOfA = move;
    ASSERT_TRUE(recordOfA);
    const auto step = [&] {
        // The deltas are set anew for each step because the call overwrites them with what it
        // applied.
        int64_t timeDelta = 10;
        int trackDelta = 0;
        ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving));
        session_->UpdateFades(moving, staying);
    };
    step();
    EXPECT_FALSE(recordOfA->newTailCrossfadeClip);
    // The link is made on the clips after their records were created. The update therefore has to
    // read the clips' present links, not rely on what the begin step saw.
    edtest::Crossfade(a, b);
    step();
    EXPECT_EQ(recordOfA->newTailCrossfadeClip, b);
    // The clip b starts at 10600, which is offset 600 of a, and the fade-out runs from there to
    // a's length of 1000.
    EXPECT_EQ(recordOfA->newFadeOut.beginOffset, 600);
    EXPECT_EQ(recordOfA->newFadeOut.endOffset, 1000);
}

} // namespace
