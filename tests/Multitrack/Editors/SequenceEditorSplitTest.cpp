/*
 * Checks the ways of cutting clips through the sequence editor: splitting one clip, splitting
 * several at several times, the razor, and lifting a region out of a clip. Building an action
 * already creates the new right-hand clips and hands them back through reference arguments, but
 * they join a track only on Redo. The tests follow a cut through Redo and Undo and look at the
 * times, in-points, fades and crossfade links of both parts. A cut that hits nothing gives a null
 * action, so a result has to be tested before it is used.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/ClipMove.h"
#include "hbe/MediaReader.h"
#include "zvundo/MultiAction.h"

namespace {

using app::MultitrackSequenceEditor;
using edtest::ClipState;
using edtest::Crossfade;
using edtest::Fade;
using edtest::Session;
using AudioClipPtr = MultitrackSequenceEditor::AudioClipPtr;

// Direct children only; null or an action that is not a compound gives 0.
size_t Children(const boost::intrusive_ptr<zvundo::Action>& action)
{
    auto* multi = dynamic_cast<zvundo::MultiAction*>(action.get());
    return multi ? multi->size() : 0;
}

// Keeps the order in which the track lists its clips, so comparing with a fixed list also checks
// that new pieces are put in by time.
std::vector<int64_t> Starts(const hbe::AudioClipTrack& track)
{
    std::vector<int64_t> starts;
    for (const auto& clip : track.GetClips())
        starts.push_back(clip->GetStartTime());
    return starts;
}

TEST(SplitClip, PlacesTheRightPartByItsFlags)
{
    struct Row {
        const char* what;
        // The gap is a length of time taken from the split onwards. The two flags decide whether
        // it costs the right part content and where that part then starts.
        int64_t gap;
        bool closeGap, shift;
        int64_t start, end, inPoint; // of the right part
        hbe::FadeParams fadeOut;     // its fade-out: the clip's, where its content now lies
    };
    // The clip: [10000, 20000) from in-point 5000, fade-in 1000, fade-out 1000; the split at 14000.
    const Row rows[] = {
        {"plain", 0, false, false, 14000, 20000, 9000, Fade(5000, 6000, false)},
        {"gap opening", 2000, false, false, 16000, 20000, 11000, Fade(3000, 4000, false)},
        {"gap closing", 2000, true, false, 14000, 18000, 11000, Fade(3000, 4000, false)},
        {"right part shifted", 2000, false, true, 16000, 22000, 9000, Fade(5000, 6000, false)},
        {"right part shifted, close ignored", 2000, true, true, 16000, 22000, 9000, Fade(5000, 6000, false)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Session session;
        auto clip = session.Add(10000, 20000, session.track1, 5000);
        clip->SetFadeInParams(Fade(0, 1000, true));
        clip->SetFadeOutParams(Fade(9000, 10000, false));
        // The mute and the rack are set before the split only to see that the right part takes
        // them over.
        clip->SetMuted(true);
        clip->GetOrCreateAudioHvCompRack();
        const ClipState before = ClipState::Of(clip);
        // Filled while the action is being built, so the caller knows the new clip before anything
        // has been performed.
        AudioClipPtr right;
        auto split = MultitrackSequenceEditor::Create(session.sequence)
                         ->CreateSplitClipAction(clip, session.track1, 14000, row.gap, right, row.closeGap, row.shift);
        ASSERT_TRUE(split);
        ASSERT_TRUE(right);
        EXPECT_EQ(split->GetActionString(), u"Private Split Clip");
        EXPECT_EQ(split->GetActionType(), u"Private Split Clip");
        EXPECT_EQ(Children(split), 3u) << "trim, addition, fades and links";
        EXPECT_FALSE(session.sequence->TrackForClip(right)) << "added only when performed";

        split->Redo();
        EXPECT_EQ(session.sequence->TrackForClip(right), session.track1);
        EXPECT_EQ(right->GetStartTime(), row.start);
        EXPECT_EQ(right->GetEndTime(), row.end);
        EXPECT_EQ(right->GetContentInPoint(), row.inPoint);
        // The cut at 14000 lies after the end of the fade-in at 11000, so nothing of it reaches
        // the right part.
        EXPECT_FALSE(right->HasFadeIn());
        EXPECT_FALSE(right->GetHeadCrossfadeClip());
        EXPECT_EQ(right->GetFadeOutParams().beginOffset, row.fadeOut.beginOffset);
        EXPECT_EQ(right->GetFadeOutParams().endOffset, row.fadeOut.endOffset);
        EXPECT_TRUE(right->IsMuted()) << "the right part sounds as the clip did";
        EXPECT_TRUE(right->GetAudioHvCompRack());
        // The left part ends at the cut without a fade-out; its fade-in stays.
        EXPECT_EQ(clip->GetStartTime(), 10000);
        EXPECT_EQ(clip->GetEndTime(), 14000);
        EXPECT_EQ(clip->GetContentInPoint(), 5000);
        EXPECT_FALSE(clip->HasFadeOut());
        EXPECT_FALSE(clip->GetTailCrossfadeClip());
        EXPECT_EQ(clip->GetFadeInParams().endOffset, 1000);

        // The trim, the addition and the fades have to be taken back together, leaving the clip as
        // it was and the right part without a track.
        split->Undo();
        EXPECT_FALSE(session.sequence->TrackForClip(right));
        EXPECT_EQ(ClipState::Of(clip), before);
    }
}

TEST(SplitClip, EdgesAndFadeIns)
{
    Session session;
    auto clip = session.Add(10000, 20000, session.track1);
    clip->SetFadeInParams(Fade(0, 1000, true));
    auto editor = MultitrackSequenceEditor::Create(session.sequence);
    AudioClipPtr right;
    // A cut at either edge would leave one part with no length, so it gives no action. The out
    // argument stays null in these cases too.
    EXPECT_FALSE(editor->CreateSplitClipAction(clip, session.track1, 10000, 0, right, false, false)) << "at the start";
    EXPECT_FALSE(editor->CreateSplitClipAction(clip, session.track1, 20000, 0, right, false, false)) << "at the end";
    EXPECT_FALSE(editor->CreateSplitClipAction(nullptr, session.track1, 15000, 0, right, false, false));
    EXPECT_FALSE(right);

    // Inside the fade-in: the left part keeps the curve up to the cut, the right part the rest.
    auto inside = editor->CreateSplitClipAction(clip, session.track1, 10400, 0, right, false, false);
    ASSERT_TRUE(inside && right);
    EXPECT_EQ(Children(inside), 3u) << "trim, addition, fades and links";
    inside->Redo();
    EXPECT_EQ(clip->GetFadeInParams(), Fade(0, 1000, true));
    EXPECT_EQ(right->GetFadeInParams(), Fade(-400, 600, true));
    inside->Undo();
    EXPECT_EQ(clip->GetFadeInParams(), Fade(0, 1000, true));

    // A clip that is not an audio source sequence clip is only trimmed.
    auto video = hbe::VideoClip::Create(nullptr);
    video->SetTimes(0, 1000, 0);
    AudioClipPtr none;
    // The action is valid but there is no right part, so a caller must test the two separately.
    // The single child is the trim.
    auto trimmed = editor->CreateSplitClipAction(video, nullptr, 500, 0, none, false, false);
    ASSERT_TRUE(trimmed);
    EXPECT_FALSE(none);
    EXPECT_EQ(Children(trimmed), 1u);
}

// When the clip has a crossfade at its tail, the right part is the one that now lies at that end,
// so the link has to pass to it, but only if it still reaches the partner.
TEST(SplitClip, HandsTheTailCrossfadeToTheRightPartAcrossUndoAndRedo)
{
    struct Row {
        const char* what;
        int64_t gap;
        bool keepsCrossfade;
    };
    // The partner starts at 19000. Without a gap the right part ends at 20000 and overlaps it by
    // 1000. A closed gap of 1500 brings that end to 18500, short of the partner, so the link has
    // to end.
    const Row rows[] = {
        {"right part still over the partner", 0, true},
        {"right part pulled off the partner by a closed gap", 1500, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Session session;
        auto clip = session.Add(10000, 20000, session.track1);
        auto partner = session.Add(19000, 25000, session.track1);
        Crossfade(clip, partner);
        const ClipState clipBefore = ClipState::Of(clip), partnerBefore = ClipState::Of(partner);
        AudioClipPtr right;
        auto split = MultitrackSequenceEditor::Create(session.sequence)
                         ->CreateSplitClipAction(clip, session.track1, 14000, row.gap, right, true, false);
        ASSERT_TRUE(split && right);
        EXPECT_EQ(Children(split), 3u) << "trim, addition, fades and links";

        split->Redo();
        // Noted after the first Redo. The later ones must reach the very same states, which would
        // fail if an Undo left part of a link or fade behind.
        const ClipState clipAfter = ClipState::Of(clip), rightAfter = ClipState::Of(right),
                        partnerAfter = ClipState::Of(partner);
        EXPECT_FALSE(clip->GetTailCrossfadeClip());
        if (row.keepsCrossfade) {
            EXPECT_EQ(right->GetTailCrossfadeClip(), partner);
            EXPECT_EQ(partner->GetHeadCrossfadeClip(), right);
            EXPECT_EQ(partner->GetFadeInParams(), partnerBefore.fadeIn);
            // The fade-out is as long as the overlap, 20000 - 19000 = 1000.
            EXPECT_EQ(right->GetFadeOutParams().endOffset - right->GetFadeOutParams().beginOffset, 1000);
        } else {
            EXPECT_FALSE(right->GetTailCrossfadeClip());
            EXPECT_FALSE(partner->GetHeadCrossfadeClip());
            EXPECT_EQ(partner->GetFadeInParams(), partnerBefore.fadeIn) << "the partner still sounds as before";
        }
        // The right part stays alive while undone because the next Redo puts the same object back.
        // It must not hold on to the partner meanwhile, as the partner is linked to the original
        // clip again.
        for (int pass = 0; pass < 2; ++pass) {
            split->Undo();
            EXPECT_EQ(ClipState::Of(clip), clipBefore);
            EXPECT_EQ(ClipState::Of(partner), partnerBefore);
            EXPECT_EQ(partner->GetHeadCrossfadeClip(), clip);
            EXPECT_FALSE(right->GetTailCrossfadeClip()) << "the right part lets go of the partner";
            split->Redo();
            EXPECT_EQ(ClipState::Of(clip), clipAfter);
            EXPECT_EQ(ClipState::Of(right), rightAfter);
            EXPECT_EQ(ClipState::Of(partner), partnerAfter);
        }
    }
}

// Two split times make three regions: before 2000, from 2000 to 5000, and from 5000 on. Each
// region has a map from an original clip to the piece of it that lies there.
TEST(SplitClips, MapsEachRegionToItsPieces)
{
    Session session;
    auto a = session.Add(0, 10000, session.track1);
    auto b = session.Add(3000, 6000, session.track2);
    auto d = session.Add(12000, 15000, session.track2);
    auto editor = MultitrackSequenceEditor::Create(session.sequence);
    MultitrackSequenceEditor::Segments segments;
    auto split = editor->CreateSplitClipsAction({a, b, d}, {2000, 5000}, segments);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->GetActionString(), u"Split Clips");
    EXPECT_EQ(split->GetActionType(), app::kHistoryActionType_SplitClips);
    // The times are tried on every clip, but only a cut strictly inside one adds a child. a spans
    // both, b at [3000, 6000) is cut by 5000 alone, and d starts after both.
    EXPECT_EQ(Children(split), 3u) << "a twice, b once";
    ASSERT_EQ(segments.size(), 3u);
    // Only a reaches into the first region, and its first piece is the original object, trimmed at
    // its tail.
    EXPECT_EQ(segments[0].size(), 1u);
    EXPECT_EQ(segments[0].at(a), a);
    EXPECT_EQ(segments[1].size(), 2u);
    EXPECT_EQ(segments[1].at(b), b) << "b starts in the second region";
    // The keys remain the original clips, so all three are found here, a and b with their last
    // pieces as values.
    EXPECT_EQ(segments[2].size(), 3u);
    EXPECT_EQ(segments[2].at(d), d) << "a clip after both times is itself in the last map";

    split->Redo();
    EXPECT_EQ(Starts(*session.track1), (std::vector<int64_t>{0, 2000, 5000}));
    EXPECT_EQ(Starts(*session.track2), (std::vector<int64_t>{3000, 5000, 12000}));
    // The middle piece runs from cut to cut. It is made by the first split and trimmed by the
    // second, so the splits have to be performed in the order of their times.
    EXPECT_EQ(segments[1].at(a)->GetEndTime(), 5000);
    EXPECT_EQ(segments[2].at(a)->GetStartTime(), 5000);
    EXPECT_EQ(segments[2].at(b)->GetEndTime(), 6000);
    split->Undo();
    EXPECT_EQ(Starts(*session.track1), (std::vector<int64_t>{0}));
    EXPECT_EQ(a->GetEndTime(), 10000);
    EXPECT_EQ(Starts(*session.track2), (std::vector<int64_t>{3000, 12000}));

    // The razor wraps the split; one that misses every clip gives nothing and no segments.
    auto razor = editor->CreateRazorAction({a, b}, 4000, segments);
    ASSERT_TRUE(razor);
    EXPECT_EQ(razor->GetActionString(), u"Razor");
    EXPECT_EQ(razor->GetActionType(), app::kHistoryActionType_Razor);
    EXPECT_EQ(segments.size(), 2u);
    // The time 11000 is past the end of both clips. Null comes with an emptied list, so a caller
    // cannot mistake old segments for new ones.
    EXPECT_FALSE(editor->CreateRazorAction({a, b}, 11000, segments));
    EXPECT_TRUE(segments.empty());
    EXPECT_FALSE(editor->CreateSplitClipsAction({}, {100}, segments));
    EXPECT_TRUE(segments.empty());
}

// Lifting takes a region out of one clip, and the action depends on where the region lies: inside
// it splits, over one edge it trims, and over the whole clip it removes.
TEST(LiftRegion, TrimsSplitsOrRemoves)
{
    Session session;
    auto editor = MultitrackSequenceEditor::Create(session.sequence);
    auto clip = session.Add(10000, 20000, session.track1);
    clip->SetFadeOutParams(Fade(9000, 10000, false));
    MultitrackSequenceEditor::ClipList touched;
    // Starts as true so that the first call, which gives no action, can be seen to reset it.
    bool removed = true;

    EXPECT_FALSE(editor->CreateLiftAction(clip, 12000, 0, touched, removed, false)) << "no length";
    EXPECT_FALSE(removed);
    EXPECT_FALSE(editor->CreateLiftAction(clip, 30000, 100, touched, removed, false)) << "no overlap";

    // Inside, closing the gap: the right part ends earlier by the region's length.
    auto inside = editor->CreateLiftAction(clip, 12000, 3000, touched, removed, true);
    ASSERT_TRUE(inside);
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_EQ(touched[0], clip);
    inside->Redo();
    EXPECT_EQ(clip->GetEndTime(), 12000);
    EXPECT_EQ(touched[1]->GetStartTime(), 12000);
    EXPECT_EQ(touched[1]->GetEndTime(), 17000);
    EXPECT_EQ(touched[1]->GetContentInPoint(), 5000);
    inside->Undo();
    EXPECT_EQ(clip->GetEndTime(), 20000);

    // Over the tail, then over the head: trims with fades.
    touched.clear();
    // The region reaches to 23000, past the clip's end at 20000, and only the part over the clip
    // counts. The new length is 8000, less than the old fade-out's begin at 9000, so that fade is
    // emptied at 8000.
    auto tail = editor->CreateLiftAction(clip, 18000, 5000, touched, removed, false);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->GetActionType(), app::kHistoryActionType_TrimClipTails);
    EXPECT_EQ(Children(tail), 2u) << "trim, fades and links";
    tail->Redo();
    EXPECT_EQ(clip->GetEndTime(), 18000);
    EXPECT_EQ(clip->GetFadeOutParams().beginOffset, 8000);
    tail->Undo();
    // The region [9000, 11000) covers only the first 1000 of the clip, so the in-point moves to
    // 1000. Closing the gap still pulls the rest back by the full 2000: from 11000 to 9000 at the
    // start and from 20000 to 18000 at the end.
    auto head = editor->CreateLiftAction(clip, 9000, 2000, touched, removed, true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->GetActionType(), app::kHistoryActionType_TrimClipHeads);
    head->Redo();
    EXPECT_EQ(clip->GetStartTime(), 9000);
    EXPECT_EQ(clip->GetEndTime(), 18000);
    EXPECT_EQ(clip->GetContentInPoint(), 1000);
    EXPECT_EQ(clip->GetFadeOutParams().endOffset, 9000) << "the fade-out ends at the new end";
    head->Undo();
    EXPECT_EQ(touched.size(), 2u);

    // Covering the whole clip removes it.
    auto all = editor->CreateLiftAction(clip, 10000, 10000, touched, removed, false);
    ASSERT_TRUE(all);
    EXPECT_TRUE(removed);
    EXPECT_EQ(touched.size(), 2u) << "a removal touches nothing";
    all->Redo();
    EXPECT_FALSE(session.sequence->TrackForClip(clip));
    all->Undo();
    EXPECT_EQ(session.sequence->TrackForClip(clip), session.track1);
}

} // namespace
