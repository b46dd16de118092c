// The begin and continue steps of clip drags on a session: moves (with copies and z-orders), edge
// trims, boundary fits and fade handles, each clamped to what the session allows.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/ClipMove.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"

namespace {

using namespace sessiontest;
using app::MultitrackDocument;
using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;
using ClipMoveList = MultitrackDocument::ClipMoveList;
using Staying = MultitrackDocument::TrackClipMoves;
using Fade = hbe::FadeParams;

// The tests here stop before any commit and mostly read the drag records. The helpers share one
// set of lists: the begin step fills them, the continue steps rewrite the new positions and fades
// in them, and RecordOf looks a clip up. A second gesture in the same test clears both lists
// first, so that the first record belongs to the new gesture.
class ClipDrag : public ::testing::Test {
protected:
    // The history's restorers hold the session.
    void TearDown() override { session_->SetDocumentReadyForClose(); }

    /// A clip over [start, end) playing a silent source of `sourceLength` from `inPoint`.
    ClipPtr Clip(const TrackPtr& track, int64_t start, int64_t end, int64_t inPoint = 0, int64_t sourceLength = 100000)
    {
        ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(
            start, end, inPoint, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), edtest::MakeSource(sourceLength));
        session_->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false);
        return clip;
    }
    void Select(const std::vector<MultitrackDocument::ClipPtr>& clips)
    {
        session_->GetClipSelectionManager()->ReplaceSelection(clips, true);
    }
    void BeginMove(int32_t copyType = app::kClipCopyType_Move, bool timeSelectionOnly = false)
    {
        session_->BeginClipMove(moving_, staying_, copyType, timeSelectionOnly, groups_);
    }
    // Finds the record by clip identity and returns null if the clip is not moving. In a copying
    // drag the records hold clones, so a lookup with a source clip finds nothing.
    ClipMovePtr RecordOf(const MultitrackDocument::ClipPtr& clip) const
    {
        for (const ClipMovePtr& move : moving_)
            if (move->clip == clip)
                return move;
        return nullptr;
    }

    SessionPtr session_ = NewSession(200000);
    ClipMoveList moving_;
    Staying staying_;
    MultitrackDocument::GroupMap groups_;
};

// --- moving

TEST_F(ClipDrag, TimeShiftStopsTheEarliestUnlockedClipAtZero)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr a = Clip(track, 1000, 2000);
    const ClipPtr b = Clip(track, 3000, 4000);
    const ClipPtr locked = Clip(track, 500, 900);
    // The locked clip starts at 500, before the others. If it counted, the shift to the left would
    // stop at -500.
    locked->SetLockedInTime(true);
    Select({a, b, locked});
    BeginMove();
    ASSERT_EQ(moving_.size(), 3u);

    // The earliest unlocked clip starts at 1000, so -5000 is cut to -1000. The same cut applies to
    // b, which keeps the distance between the two.
    int64_t timeDelta = -5000;
    int trackDelta = 0;
    ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving_));
    // The locked clip neither moves nor holds the others back.
    EXPECT_EQ(timeDelta, -1000);
    EXPECT_EQ(RecordOf(a)->newStartTime, 0);
    EXPECT_EQ(RecordOf(b)->newStartTime, 2000);
    EXPECT_EQ(RecordOf(b)->newEndTime, 3000);
    EXPECT_EQ(RecordOf(locked)->newStartTime, 500);

    // The next step counts from where the clips stand, and reports the change since the last step.
    timeDelta = 250;
    ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving_));
    // The request of 250 is measured from a's place at the start of the drag: 1000 + 250 = 1250.
    // The last step had left a at 0, so the change reported back is 1250.
    EXPECT_EQ(timeDelta, 1250);
    EXPECT_EQ(RecordOf(a)->previousStartTime, 0);
    EXPECT_EQ(RecordOf(a)->newStartTime, 1250);

    // A shift no time holds ends the last clip at the farthest time (2^53), without overflowing.
    timeDelta = INT64_MAX;
    ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving_));
    EXPECT_EQ(RecordOf(b)->newEndTime, int64_t(1) << 53);
    // In the original layout a starts 3000 samples before b ends, and that distance must survive
    // the clamp.
    EXPECT_EQ(RecordOf(a)->newStartTime, (int64_t(1) << 53) - 3000);

    // With every moving clip locked nothing shifts.
    moving_ = {RecordOf(locked)};
    timeDelta = 700;
    ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving_));
    EXPECT_EQ(timeDelta, 0);
}

TEST_F(ClipDrag, TrackShiftStaysInsideTheVisibleRows)
{
    // Rows 0 to 3 are clip tracks, row 4 the master.
    std::vector<TrackPtr> tracks;
    for (int i = 0; i < 4; ++i)
        tracks.push_back(AddTrack(session_));
    // The two clips sit on rows 0 and 3 and move by the same number of rows. The upper one
    // therefore limits the way up and the lower one the way down.
    const ClipPtr top = Clip(tracks[0], 0, 1000);
    const ClipPtr low = Clip(tracks[3], 0, 1000);
    Select({top, low});
    BeginMove();
    const auto group = session_->GetMultitrackSequence()->GetAudioTrackGroup();
    ASSERT_EQ(group->GetNumVisibleTracks(), 5);

    int64_t timeDelta = 0;
    int trackDelta = 3;
    ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving_));
    // Three rows down would put the lower clip on row 6, but the last row is 4, so one row is all
    // that both clips can move.
    EXPECT_EQ(trackDelta, 1);
    EXPECT_EQ(RecordOf(top)->newTrack, tracks[1]);
    // The master row is accepted as a target during the drag, although it is not a clip track.
    EXPECT_EQ(RecordOf(low)->newTrack, group->GetTrackAtVisibleIndex(4));

    trackDelta = -7;
    ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving_));
    // The upper clip stands on row 1 after the last step and row 0 is the top, so the reported
    // change is -1.
    EXPECT_EQ(trackDelta, -1);
    EXPECT_EQ(RecordOf(top)->newTrack, tracks[0]);
    // This field holds the target of the step before, not the track on which the drag began.
    EXPECT_EQ(RecordOf(top)->previousDestinationTrack, tracks[1]);
    EXPECT_EQ(RecordOf(low)->newTrack, tracks[3]);
}

TEST_F(ClipDrag, VideoClipsKeepTheirTrackAndTakeNoPartInTheRowBounds)
{
    const TrackPtr first = AddTrack(session_);
    const TrackPtr second = AddTrack(session_);
    const auto format = hbe::VideoFormat(30, 640, 480);
    const auto videoTrack = hbe::VideoClipTrack::Create(format, 48000, u"Video");
    ASSERT_TRUE(session_->GetMultitrackSequence()->InsertVideoClipTrack(videoTrack, 0));
    const auto video = hbe::VideoClip::CreateClip(3000, 7000, 0, format, 48000, nullptr);
    ASSERT_TRUE(session_->GetMultitrackSequence()->AddVideoClip(video, videoTrack));
    // The audio clip is on the second track, which leaves one row above it to move to.
    const ClipPtr audio = Clip(second, 0, 1000);
    Select({video, audio});
    BeginMove();
    ASSERT_EQ(moving_.size(), 2u);
    // The video reference track comes first.
    EXPECT_EQ(moving_.front()->clip, video);

    int64_t timeDelta = 100;
    // The video clip must not hold back this move up by one row, and it must not change its own
    // track either.
    int trackDelta = -1;
    ASSERT_TRUE(session_->ContinueClipMove(timeDelta, trackDelta, moving_));
    EXPECT_EQ(trackDelta, -1);
    EXPECT_EQ(RecordOf(audio)->newTrack, first);
    EXPECT_EQ(RecordOf(video)->newTrack.get(), static_cast<hbe::Track*>(videoTrack.get()));
    // Only the row shift passes the video clip by. The time shift of 100 applies to it as to the
    // audio clip.
    EXPECT_EQ(RecordOf(video)->newStartTime, 3100);
}

TEST_F(ClipDrag, MovingClipsDrawAboveEveryOtherClip)
{
    const TrackPtr a = AddTrack(session_);
    const TrackPtr b = AddTrack(session_);
    const ClipPtr low = Clip(a, 0, 1000);
    const ClipPtr high = Clip(a, 2000, 3000);
    const ClipPtr other = Clip(b, 0, 1000);
    low->SetZOrder(2);
    high->SetZOrder(5);
    other->SetZOrder(7);
    int notified = 0;
    // The handler writes to the counter above. The connection is declared after it, so it is cut
    // before the counter goes away.
    boost::signals2::scoped_connection c =
        session_->GetMultitrackSequence()->GetClipZOrderChangedSignal().connect([&](auto) { ++notified; });
    Select({low, high});
    BeginMove();
    // The highest z-order among the clips that stay is 7, so the lowest moving clip goes from 2 to
    // 8. The other moving clip gets the same lift of 6, from 5 to 11, which keeps their order and
    // distance. The clips themselves change already when the drag begins.
    EXPECT_EQ(low->GetZOrder(), 8);
    EXPECT_EQ(high->GetZOrder(), 11);
    EXPECT_EQ(other->GetZOrder(), 7);
    // Every clip track is announced, whether or not its z-orders changed.
    EXPECT_EQ(notified, 2);
}

TEST_F(ClipDrag, NothingSelectedLeavesEveryClipStaying)
{
    const TrackPtr track = AddTrack(session_);
    Clip(track, 0, 1000);
    Clip(track, 2000, 3000);
    const ClipPtr armed = Clip(track, 4000, 5000);
    armed->ArmForRecord(true);
    BeginMove();
    EXPECT_TRUE(moving_.empty());
    // A clip armed for recording gets no record at all.
    EXPECT_EQ(staying_.size(), 2u);
    int64_t timeDelta = 10;
    int trackDelta = 0;
    // With no record to move, the call returns false and leaves the caller's delta as it was.
    EXPECT_FALSE(session_->ContinueClipMove(timeDelta, trackDelta, moving_));
    EXPECT_EQ(timeDelta, 10);
}

TEST_F(ClipDrag, CopyOfATimeSelectionClonesThePartInside)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr source = Clip(track, 100, 500, 40);
    const ClipPtr outside = Clip(track, 800, 900);
    // The selection starts at 200 and is 100 long. It covers the middle of the first clip and
    // misses the second, which therefore gets no clone although it is selected.
    session_->SetTimeSelection(200, 100, app::kCTISync_Always, true);
    Select({source, outside});
    BeginMove(app::kClipCopyType_Copy, true);
    ASSERT_EQ(moving_.size(), 1u);
    const auto& clone = moving_.front()->clip;
    EXPECT_NE(clone, source);
    EXPECT_EQ(clone->GetStartTime(), 200);
    EXPECT_EQ(clone->GetEndTime(), 300);
    // The clone starts 100 samples into the source clip, so its in-point is 40 + 100 = 140 and it
    // plays the same sound at the same time.
    EXPECT_EQ(clone->GetContentInPoint(), 140);
    // The drag counts from the start of the clone and not from the start of the clip it was cut
    // from.
    EXPECT_EQ(moving_.front()->oldStartTime, 200);
    // The sources stay put, on their track, and the clone becomes the selection.
    EXPECT_EQ(staying_.size(), 2u);
    EXPECT_EQ(source->GetStartTime(), 100);
    EXPECT_EQ(source->GetEndTime(), 500);
    // The clone exists only in its record and in the selection at this point. It is not on the
    // track yet.
    EXPECT_EQ(track->Count(), 2u);
    EXPECT_EQ(session_->GetClipSelectionManager()->GetSelection(), MultitrackDocument::ClipList{clone});
}

TEST_F(ClipDrag, CopiesOfAGroupedCrossfadedPairGetTheirOwnGroupAndLinks)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr a = Clip(track, 0, 1000);
    const ClipPtr b = Clip(track, 600, 2000);
    const ClipPtr lone = Clip(track, 3000, 4000);
    edtest::Crossfade(a, b);
    Select({a, b});
    session_->GroupSelectedClips();
    // The third clip is selected together with the pair but belongs to no group.
    Select({a, b, lone});
    BeginMove(app::kClipCopyType_Copy, false);
    ASSERT_EQ(moving_.size(), 3u);
    // The first two records belong to the clones of a and b. The cast is needed because the
    // crossfade links belong to audio clips.
    auto* cloneA = dynamic_cast<hbe::AudioClip*>(moving_[0]->clip.get());
    auto* cloneB = dynamic_cast<hbe::AudioClip*>(moving_[1]->clip.get());
    ASSERT_TRUE(cloneA && cloneB);
    // The links must join the two clones with each other. A link back to a or b would tie the
    // copies to their sources.
    EXPECT_EQ(cloneA->GetTailCrossfadeClip().get(), cloneB);
    EXPECT_EQ(cloneB->GetHeadCrossfadeClip().get(), cloneA);
    EXPECT_EQ(cloneB->GetFadeInParams(), b->GetFadeInParams());
    // One new group for the two clones of the group; the lone clip's clone stays ungrouped. It
    // is not registered until the commit.
    ASSERT_EQ(groups_.size(), 1u);
    // The key is the new group and the value the group it was made from.
    const auto& [made, from] = *groups_.begin();
    EXPECT_EQ(made->GetClipCount(), 2u);
    EXPECT_TRUE(made->HasClip(moving_[0]->clip));
    EXPECT_FALSE(made->GetName().empty());
    EXPECT_FALSE(session_->GetClipGroupManager()->IsSelected(made));
    EXPECT_TRUE(from->HasClip(a));
    EXPECT_EQ(session_->GetClipSelectionManager()->GetSelectionCount(), 3u);
}

TEST_F(ClipDrag, ReportsGoToTheObserversUnchanged)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr clip = Clip(track, 0, 10);
    std::vector<int64_t> heard;
    boost::signals2::scoped_connection c = session_->GetInteractiveClipMoveOrTrimSignal().connect(
        [&](boost::intrusive_ptr<hbe::Clip> got, int64_t first, int64_t second) {
            EXPECT_EQ(got, clip);
            heard = {first, second};
        });
    // The value -3 is no valid start time and still arrives as given, since the report passes its
    // numbers on without clamping them.
    session_->ReportInteractiveClipMoveOrTrim(clip, -3, 99);
    EXPECT_EQ(heard, (std::vector<int64_t>{-3, 99}));
}

// --- trimming

TEST_F(ClipDrag, TrimStepsKeepTheClipInsideItsSourceAndLength)
{
    const TrackPtr track = AddTrack(session_);
    // One trim: which edge, the clip and its source, the pointer's start and movement, and the
    // expected record. In the first row the source reaches 1500 samples back from a head at 1000,
    // so time 0 is the nearer limit and the in-point becomes 1500 - 1000 = 500. In the second row
    // the in-point is only 200, so the head stops at 800. Looped clips ignore the source limits,
    // and their in-point may become negative.
    struct Row {
        const char* what;
        bool head;
        int64_t start, end, inPoint, sourceLength;
        bool looped;
        int64_t anchor, delta, minLength;
        int64_t newStart, newEnd, newInPoint;
    } rows[] = {
        {"head before 0 stops at 0 when the source reaches", true, 1000, 3000, 1500, 10000, false, 1000, -4000, 10, 0,
         3000, 500},
        {"head before the source start stops there", true, 1000, 3000, 200, 10000, false, 1000, -900, 10, 800, 3000, 0},
        {"looped head runs before its source", true, 1000, 3000, 200, 10000, true, 1000, -900, 10, 100, 3000, -700},
        {"head never passes end - minLength", true, 1000, 3000, 0, 10000, false, 1000, 5000, 100, 2900, 3000, 1900},
        {"tail stops at the source end", false, 1000, 3000, 0, 4000, false, 3000, 5000, 10, 1000, 5000, 0},
        {"looped tail runs past its source", false, 1000, 3000, 0, 4000, true, 3000, 5000, 10, 1000, 8000, 0},
        {"tail already past its source keeps its end as the limit", false, 1000, 3000, 0, 1500, false, 3000, 400,
         10, 1000, 3000, 0},
        {"tail never below start + minLength", false, 1000, 3000, 0, 4000, false, 3000, -5000, 300, 1000, 1300, 0},
        // Pointers no time holds: the sums saturate at the farthest time (2^53) instead of overflowing.
        {"looped tail dragged without bound stops at the farthest time", false, 1000, 3000, 0, 4000, true, 3000,
         INT64_MAX, 10, 1000, int64_t(1) << 53, 0},
        {"looped head dragged without bound stops at 0", true, 1000, 3000, 200, 10000, true, 1000, INT64_MIN, 10, 0,
         3000, -800},
    };
    for (const Row& row : rows) {
        const ClipPtr clip = Clip(track, row.start, row.end, row.inPoint, row.sourceLength);
        clip->SetLooped(row.looped);
        ClipMoveList moving;
        Staying staying;
        Select({clip});
        session_->BeginClipTrim(moving, staying, false);
        ASSERT_EQ(moving.size(), 1u) << row.what;
        // In every row the anchor lies exactly on the dragged edge, so the trim takes hold at
        // once, as the check of the engaged flag below confirms.
        if (row.head)
            session_->ContinueTrimHead(row.anchor, row.delta, row.minLength, moving);
        else
            session_->ContinueTrimTail(row.anchor, row.delta, row.minLength, moving);
        EXPECT_EQ(moving[0]->newStartTime, row.newStart) << row.what;
        EXPECT_EQ(moving[0]->newEndTime, row.newEnd) << row.what;
        EXPECT_EQ(moving[0]->newContentInPoint, row.newInPoint) << row.what;
        EXPECT_TRUE(moving[0]->engaged) << row.what;
        // The rows reuse one track, so the clip is removed to keep it out of the next row's
        // records.
        session_->GetMultitrackSequence()->RemoveAudioSourceSequenceClip(clip, track);
    }
}

TEST_F(ClipDrag, ATrimWaitsUntilThePointerReachesTheEdge)
{
    const TrackPtr track = AddTrack(session_);
    // Both in-points are large enough that the start of the source does not limit the heads here.
    // The far head goes back by 3800 samples at most and has 5000 in hand.
    const ClipPtr near = Clip(track, 1000, 3000, 2000);
    const ClipPtr far = Clip(track, 5000, 8000, 5000);
    Select({near, far});
    session_->BeginClipTrim(moving_, staying_, false);
    ASSERT_EQ(moving_.size(), 2u);
    // From 1000 to 1500: only the head at 1000 was covered.
    session_->ContinueTrimHead(1000, 500, 10, moving_);
    EXPECT_EQ(RecordOf(near)->newStartTime, 1500);
    // The pointer has reached 1500 and has not come to the edge at 5000, so the far clip keeps its
    // place.
    EXPECT_EQ(RecordOf(far)->newStartTime, 5000);
    EXPECT_FALSE(RecordOf(far)->engaged);
    // Passing 5000 engages the far head; back again, both follow the pointer.
    session_->ContinueTrimHead(1000, 4500, 10, moving_);
    EXPECT_EQ(RecordOf(far)->newStartTime, 5500);
    // Once engaged, a head stays engaged: the pointer is back at 1200, well before 5000, and the
    // far head follows it there.
    session_->ContinueTrimHead(1000, 200, 10, moving_);
    EXPECT_EQ(RecordOf(near)->newStartTime, 1200);
    EXPECT_EQ(RecordOf(far)->newStartTime, 1200);
    EXPECT_EQ(RecordOf(far)->previousStartTime, 5500);
}

TEST_F(ClipDrag, BoundariesFitTheTimeSelectionAsTheSourceAllows)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr plain = Clip(track, 1000, 3000, 500, 4000);
    const ClipPtr looped = Clip(track, 1000, 3000, 500, 4000);
    looped->SetLooped(true);
    Select({plain, looped});
    session_->BeginClipTrim(moving_, staying_, false);
    // The range is not passed to the call below, which takes it from the session, so it has to be
    // set first.
    session_->SetTimeSelection(0, 6000, app::kCTISync_Always, true);
    session_->ContinueAdjustBoundaries(moving_);
    // The plain clip reaches its source start (500 before) and end (4000 - 500 + 500 = 4500).
    EXPECT_EQ(RecordOf(plain)->newStartTime, 500);
    EXPECT_EQ(RecordOf(plain)->newContentInPoint, 0);
    EXPECT_EQ(RecordOf(plain)->newEndTime, 4500);
    // Looping lifts both source limits, so the clip fills the whole range from 0 to 6000. Its head
    // moves 1000 samples back, which takes the in-point from 500 to -500.
    EXPECT_EQ(RecordOf(looped)->newStartTime, 0);
    EXPECT_EQ(RecordOf(looped)->newContentInPoint, -500);
    EXPECT_EQ(RecordOf(looped)->newEndTime, 6000);
}

TEST(ClipTrimChecks, ClampTheDeltaAndTellWhetherTheyDid)
{
    // The meaning of a, b and c depends on the edge, as noted in the table. A head at 1000 with an
    // in-point of 200 can go back by 200 only, unless it is looped, and with a limit of 2000 it
    // can go forward by 1000. A tail at 1000 with bounds 500 and 1500 can move by 500 either way,
    // and looping lifts only the upper bound.
    struct Row {
        bool head;
        int64_t delta, a, b, c;
        bool looped;
        int64_t expected;
        bool clamped;
    } rows[] = {
        // head: start, in-point, limit
        {true, -500, 300, 1000, 2000, false, -300, true},
        {true, -500, 1000, 200, 2000, false, -200, true},
        {true, -500, 1000, 200, 2000, true, -500, false},
        {true, 1500, 1000, 0, 2000, false, 1000, true},
        {true, 100, 1000, 0, 2000, false, 100, false},
        // tail: end, min end, max end
        {false, 900, 1000, 500, 1500, false, 500, true},
        {false, 900, 1000, 500, 1500, true, 900, false},
        {false, -800, 1000, 500, 1500, false, -500, true},
    };
    for (const Row& row : rows) {
        int64_t delta = row.delta;
        // Starting from the opposite of the expected value shows that the call sets the flag in
        // both cases, not only when it clamps.
        bool clamped = !row.clamped;
        if (row.head)
            MultitrackDocument::CheckTrimHead(delta, row.a, row.b, row.c, row.looped, &clamped);
        else
            MultitrackDocument::CheckTrimTail(delta, row.a, row.b, row.c, row.looped, &clamped);
        EXPECT_EQ(delta, row.expected) << row.head << " " << row.delta;
        EXPECT_EQ(clamped, row.clamped) << row.head << " " << row.delta;
        // The flag is optional, so a null pointer must be accepted. The delta has been checked by
        // now and may be changed.
        MultitrackDocument::CheckTrimHead(delta, 0, 0, 1 << 20, false, nullptr);
    }
}

TEST_F(ClipDrag, ValidateTellsWhetherARangeStaysClear)
{
    EXPECT_FALSE(session_->ValidateHead(5, 5, 5, 10));
    // The range 0 to 5 only touches the range 5 to 10 and counts as clear, while 0 to 6 reaches
    // into it. The empty range at 5 is refused for a head.
    EXPECT_TRUE(session_->ValidateHead(0, 5, 5, 10));
    EXPECT_FALSE(session_->ValidateHead(0, 6, 5, 10));
    EXPECT_FALSE(session_->ValidateTail(6, 8, 5, 10));
    // A tail range that starts exactly where the other range ends is clear as well.
    EXPECT_TRUE(session_->ValidateTail(10, 12, 5, 10));
}

// --- fade handles

TEST_F(ClipDrag, FadeHandlesStopShortOfTheOtherFadeAndKeepTheShapeInRange)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr clip = Clip(track, 1000, 5000);
    clip->SetFadeInParams(edtest::Fade(0, 500, true, 90));
    // The clip is 4000 long, so this fade-out runs to its end and leaves offsets 500 to 3000 free
    // between the two fades.
    clip->SetFadeOutParams(edtest::Fade(3000, 4000, false, -95, false));
    Select({clip});

    session_->BeginClipFade(moving_, staying_, true);
    ASSERT_EQ(moving_.size(), 1u);
    session_->ContinueFadeIn(1500, 9000, 30, moving_, MultitrackDocument::kForceFadeShape_None, Fade{});
    // The handle stops one sample short of the fade-out, which begins at 3000.
    EXPECT_EQ(moving_[0]->newFadeIn.endOffset, 2999);
    // The shape delta is added to the clip's own shape, and 90 + 30 is cut to the upper limit of
    // 100. The modifier below must be computed from the cut value.
    EXPECT_EQ(moving_[0]->newFadeIn.shape, 100);
    EXPECT_EQ(moving_[0]->newFadeIn.verticalModifier, dsp::GetLogVerticalModifier(100.0f));
    // Before the clip start it stops at the start.
    session_->ContinueFadeIn(1500, -4000, 0, moving_, MultitrackDocument::kForceFadeShape_None, Fade{});
    EXPECT_EQ(moving_[0]->newFadeIn.endOffset, 0);
    // Shape deltas count from the clip's shape at the start of the drag. With a delta of 0 the
    // result is 90 again and not the 100 of the step before.
    EXPECT_EQ(moving_[0]->newFadeIn.shape, 90);

    moving_.clear();
    staying_.clear();
    session_->BeginClipFade(moving_, staying_, false);
    session_->ContinueFadeOut(4000, -9000, -30, moving_, MultitrackDocument::kForceFadeShape_None, Fade{});
    // The bound is the fade-in stored on the clip, which still ends at 500 because the earlier
    // drag was not committed. The fade-out can therefore begin at 501.
    EXPECT_EQ(moving_[0]->newFadeOut.beginOffset, 501);
    // The sum -95 - 30 is cut to the lower limit of -100.
    EXPECT_EQ(moving_[0]->newFadeOut.shape, -100);
    EXPECT_FALSE(moving_[0]->newFadeOut.logarithmic);
    // A forced curve and shape replace the clip's own.
    const Fade forced = edtest::Fade(0, 0, false, 40, true);
    session_->ContinueFadeOut(4000, 100, 0, moving_, MultitrackDocument::kForceFadeShape_CurveTypeAndShape, forced);
    // Forcing the curve leaves the handle free to move: 3000 + 100 = 3100.
    EXPECT_EQ(moving_[0]->newFadeOut.beginOffset, 3100);
    EXPECT_EQ(moving_[0]->newFadeOut.shape, 40);
    EXPECT_TRUE(moving_[0]->newFadeOut.logarithmic);
    EXPECT_EQ(moving_[0]->newFadeOut.verticalModifier, dsp::GetLogVerticalModifier(40.0f));
    session_->ContinueFadeOut(4000, 100, 5, moving_, MultitrackDocument::kForceFadeShape_CurveType, forced);
    // In this mode only the curve is forced. The shape is the clip's own -95 plus the delta of 5,
    // and the 40 of the forced fade is ignored.
    EXPECT_EQ(moving_[0]->newFadeOut.shape, -90);
    EXPECT_TRUE(moving_[0]->newFadeOut.logarithmic);
}

TEST_F(ClipDrag, AFadeHandleWaitsUntilThePointerCoversIt)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr clip = Clip(track, 1000, 5000);
    clip->SetFadeInParams(edtest::Fade(0, 500, true));
    // An empty fade-out at the very end of the clip leaves the fade-in handle room to move.
    clip->SetFadeOutParams(edtest::Fade(4000, 4000, false));
    Select({clip});
    session_->BeginClipFade(moving_, staying_, true);
    // The handle is at 1500; the pointer went down at 2000 and moves away from it.
    session_->ContinueFadeIn(2000, 300, 0, moving_, MultitrackDocument::kForceFadeShape_None, Fade{});
    EXPECT_FALSE(moving_[0]->engaged);
    // A handle that is not engaged leaves the record's fade at the clip's value.
    EXPECT_EQ(moving_[0]->newFadeIn.endOffset, 500);
    // Landing exactly on the handle is not past it; going past it engages.
    session_->ContinueFadeIn(2000, -500, 0, moving_, MultitrackDocument::kForceFadeShape_None, Fade{});
    EXPECT_FALSE(moving_[0]->engaged);
    session_->ContinueFadeIn(2000, -600, 0, moving_, MultitrackDocument::kForceFadeShape_None, Fade{});
    EXPECT_TRUE(moving_[0]->engaged);
    // The pointer is at 2000 - 600 = 1400, which is offset 400 of the clip. An engaged handle goes
    // to the pointer itself and keeps no distance from it.
    EXPECT_EQ(moving_[0]->newFadeIn.endOffset, 400);
}

TEST_F(ClipDrag, AFadeDragOfASideWithoutAFadeTakesTheDefaultCurve)
{
    const TrackPtr track = AddTrack(session_);
    const ClipPtr clip = Clip(track, 1000, 5000);
    // The fade is empty but carries a shape and a curve of its own, which must not show up in the
    // new fade.
    clip->SetFadeOutParams(edtest::Fade(4000, 4000, false, 55, false));
    Select({clip});
    session_->BeginClipFade(moving_, staying_, false);
    const Fade defaults = session_->GetDefaultFadeParams();
    // The begin step writes the default curve to the clip itself as well as to the record.
    EXPECT_EQ(clip->GetFadeOutParams().logarithmic, defaults.logarithmic);
    EXPECT_EQ(clip->GetFadeOutParams().shape, defaults.shape);
    EXPECT_EQ(moving_[0]->newFadeOut.shape, defaults.shape);
    // Only the curve settings are replaced. The empty fade stays at the clip's end, where the drag
    // picks it up.
    EXPECT_EQ(clip->GetFadeOutParams().beginOffset, 4000);
}

TEST_F(ClipDrag, ACrossfadeHandleNeverAsksThePartnerToPlayOutsideItsSource)
{
    const TrackPtr track = AddTrack(session_);
    // b's source starts on the timeline at 800 - 200 = 600; a's fade-in ends at 300.
    const ClipPtr a = Clip(track, 0, 1000);
    const ClipPtr b = Clip(track, 800, 2000, 200);
    edtest::Crossfade(a, b);
    // This fade-in alone would let the handle go back to 301, so the limit of 600 found below
    // comes from the partner's source.
    a->SetFadeInParams(edtest::Fade(0, 300, true));
    Select({a});
    session_->BeginClipFade(moving_, staying_, false);
    // Dragged from a's fade-out begin (800) to 100: the partner's source starts at 600.
    session_->ContinueFadeOut(800, -700, 0, moving_, MultitrackDocument::kForceFadeShape_None, Fade{});
    EXPECT_EQ(moving_[0]->newFadeOut.beginOffset, 600);

    // A fade-out that already starts at the clip start leaves the fade-in no place: its handle
    // stays where it is instead of ending before the clip.
    const ClipPtr c = Clip(track, 3000, 4000);
    // The fade-out covers the whole clip from offset 0. Stopping one sample short of it would put
    // the end of the fade-in at -1.
    c->SetFadeOutParams(edtest::Fade(0, 1000, false));
    moving_.clear();
    staying_.clear();
    Select({c});
    session_->BeginClipFade(moving_, staying_, true);
    ASSERT_EQ(moving_.size(), 1u);
    session_->ContinueFadeIn(3000, 500, 0, moving_, MultitrackDocument::kForceFadeShape_None, Fade{});
    // The empty fade-in has its handle at 3000, right where the pointer starts, so the drag does
    // take hold. It is the fade-out that keeps the offset at 0.
    EXPECT_TRUE(moving_[0]->engaged);
    EXPECT_EQ(moving_[0]->newFadeIn.endOffset, 0);
}

} // namespace
