/*
 * Checks moving, trimming and slipping clips through the sequence editor. A change is described by
 * a ClipMove record: the test writes the new times, lets UpdateTrimmedFades or
 * UpdateCrossfadedClipsInTrimInfo fit the fades and partners to them, and hands the record to a
 * Create method. Both update steps write to the record and leave the clip alone, so they must run
 * before the action is built from it and after the new times are set. The action changes the clips
 * only on Redo, and Undo has to restore the clip and its crossfade partners exactly.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/ClipMove.h"
#include "hbe/MediaReader.h"
#include "zvundo/MultiAction.h"

namespace {

using app::MultitrackSequenceEditor;
using edtest::ClipState;
using edtest::Crossfade;
using edtest::Fade;
using edtest::Session;
using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;

// A fresh record already holds the clip's present values as its new ones, so a test writes only
// what changes. The move of b further down sets no in-point, for example, and its 700 survives the
// move.
ClipMovePtr Record(const boost::intrusive_ptr<hbe::Clip>& clip, const boost::intrusive_ptr<hbe::Track>& track)
{
    return new hbe::ClipMove(clip, track);
}

// Counts direct children only, not those of nested compounds. Null and any action that is not a
// compound give 0, so an expected count of 1 also proves that the action is a compound.
size_t Children(const boost::intrusive_ptr<zvundo::Action>& action)
{
    auto* multi = dynamic_cast<zvundo::MultiAction*>(action.get());
    return multi ? multi->size() : 0;
}

TEST(MultitrackSequenceEditor, KeepsItsSequenceAndNamesItsCompounds)
{
    Session session;
    auto clip = session.Add(1000, 2000, session.track1, 100);
    auto editor = MultitrackSequenceEditor::Create(session.sequence);
    // The editor's reference is the only one left; its actions still work on the sequence.
    auto* sequence = session.sequence.get();
    // The raw pointer taken above stays valid only because the editor holds a reference of its
    // own. Without that, the calls below would reach a destroyed sequence.
    session.sequence.reset();
    // The argument is the new in-point itself, not a distance: the clip goes from 100 to 400, not
    // to 500.
    auto slip = editor->CreateSlipClipAction(clip, 400);
    ASSERT_TRUE(slip);
    EXPECT_EQ(slip->GetActionString(), u"Slip Clip");
    EXPECT_EQ(slip->GetActionType(), app::kHistoryActionType_SlipClip);
    EXPECT_TRUE(app::IsPlaybackSafe(slip));
    slip->Redo();
    EXPECT_EQ(clip->GetContentInPoint(), 400);
    EXPECT_EQ(sequence->TrackForClip(clip), session.track1);

    const struct {
        boost::intrusive_ptr<zvundo::Action> action;
        const char16_t* name;
        zvcore::UTF16String type;
    } rows[] = {
        {editor->CreateMoveClipsAction({}), u"Move Clips", app::kHistoryActionType_MoveClips},
        {editor->CreateTrimClipsAction({}, true, true), u"Trim Clips", app::kHistoryActionType_TrimClipHeads},
        {editor->CreateTrimClipsAction({}, false, true), u"Trim Clips", app::kHistoryActionType_TrimClipTails},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(row.type));
        ASSERT_TRUE(row.action) << "an empty list still gives a compound";
        EXPECT_TRUE(app::IsPlaybackSafe(row.action));
        EXPECT_EQ(row.action->GetActionString(), row.name);
        EXPECT_EQ(row.action->GetActionType(), row.type);
        // Asking for fades adds no fade children when there are no clips, even though both trim
        // rows pass true for them.
        EXPECT_EQ(Children(row.action), 1u) << "the leaf alone";
        const ClipState before = ClipState::Of(clip);
        // Performing an empty compound must be harmless. The slip above is still in effect here,
        // so the state compared has the in-point 400.
        row.action->Redo();
        row.action->Undo();
        EXPECT_EQ(ClipState::Of(clip), before);
    }
    slip->Undo();
    EXPECT_EQ(clip->GetContentInPoint(), 100);
}

// The clip of every row: [10000, 20000) from in-point 5000, a fade-in of 1000 and a fade-out of 1000.
struct TrimRow {
    // One trim of the clip described above. The new times are session times, while the expected
    // fades are offsets from the clip's new start, which is why a head trim shifts the fade-out's
    // numbers although the fade stays where it was heard.
    const char* what;
    // Says which edge is being trimmed and is passed on to UpdateTrimmedFades.
    bool head;
    int64_t newStart, newEnd, newInPoint;
    bool fadeIn, fadeOut; // the clip has them
    hbe::FadeParams expectIn, expectOut;
};

TEST(MultitrackSequenceEditor, UpdateTrimmedFadesFollowsTheNewEdges)
{
    // A head trim by d takes d off the fade offsets: starting at 10400 gives a fade-in end of 1000
    // - 400 = 600 and a fade-out from 9000 - 400 = 8600. Starting at 11500 passes the fade-in's
    // end, so it becomes empty. A tail trim leaves the fade-out's begin in place and moves its
    // end: ending at 21000 stretches it to 9000 to 11000. Ending at 18000 makes the clip 8000
    // long, shorter than that begin, so the fade collapses to 8000, 8000. A missing fade-out stays
    // empty at the new length and does not grow.
    const TrimRow rows[] = {
        {"head past the fade-in", true, 11500, 20000, 6500, true, true, Fade(0, 0, true), Fade(7500, 8500, false)},
        {"head into the fade-in", true, 10400, 20000, 5400, true, true, Fade(0, 600, true), Fade(8600, 9600, false)},
        {"head without a fade-in", true, 10400, 20000, 5400, false, true, Fade(0, 0, true), Fade(8600, 9600, false)},
        // The fade-in keeps its end where it was in the session: 9000 + 2000.
        {"head outwards", true, 9000, 20000, 4000, true, true, Fade(0, 2000, true), Fade(10000, 11000, false)},
        // A head trim that pulls the end in too, as a lift closing its gap builds: the fade-out
        // keeps its length and ends at the clip's new end.
        {"head with the end pulled in", true, 8000, 16000, 7000, true, true, Fade(0, 3000, true),
         Fade(7000, 8000, false)},
        {"tail before the fade-out", false, 10000, 18000, 5000, true, true, Fade(0, 1000, true), Fade(8000, 8000, false)},
        {"tail into the fade-in", false, 10000, 10800, 5000, true, true, Fade(0, 800, true), Fade(800, 800, false)},
        {"tail outwards", false, 10000, 21000, 5000, true, true, Fade(0, 1000, true), Fade(9000, 11000, false)},
        {"tail without a fade-out", false, 10000, 19000, 5000, true, false, Fade(0, 1000, true), Fade(9000, 9000, false)},
    };
    for (const TrimRow& row : rows) {
        SCOPED_TRACE(row.what);
        Session session;
        auto clip = session.Add(10000, 20000, session.track1, 5000);
        // No fade is written as equal offsets: 0, 0 at the head and the clip's length twice, here
        // 10000, at the tail.
        clip->SetFadeInParams(row.fadeIn ? Fade(0, 1000, true) : Fade(0, 0, true));
        clip->SetFadeOutParams(row.fadeOut ? Fade(9000, 10000, false) : Fade(10000, 10000, false));
        const hbe::FadeParams oldIn = clip->GetFadeInParams(), oldOut = clip->GetFadeOutParams();
        auto move = Record(clip, session.track1);
        move->newStartTime = row.newStart;
        move->newEndTime = row.newEnd;
        move->newContentInPoint = row.newInPoint;
        MultitrackSequenceEditor::Create(session.sequence)->UpdateTrimmedFades(move, row.head);
        // The old fades in the record must stay as the clip has them, because only the new ones
        // are to be fitted.
        EXPECT_EQ(move->oldFadeIn, oldIn);
        EXPECT_EQ(move->oldFadeOut, oldOut);
        // Only the offsets are compared, so the table makes no statement about the fades' other
        // parameters.
        EXPECT_EQ(move->newFadeIn.beginOffset, row.expectIn.beginOffset);
        EXPECT_EQ(move->newFadeIn.endOffset, row.expectIn.endOffset);
        EXPECT_EQ(move->newFadeOut.beginOffset, row.expectOut.beginOffset);
        EXPECT_EQ(move->newFadeOut.endOffset, row.expectOut.endOffset);
        // Holds for every row, including those where the new end cuts in before the old fade-out
        // begins: an empty fade is allowed, a reversed one is not.
        EXPECT_LE(move->newFadeOut.beginOffset, move->newFadeOut.endOffset);
        EXPECT_EQ(ClipState::Of(clip).fadeIn, oldIn) << "the clip itself is left alone";
    }

    // A record of a clip of another kind is left as it is.
    Session session;
    auto video = hbe::VideoClip::Create(nullptr);
    auto move = Record(video, nullptr);
    // A new end alone would give an audio clip's fade-out new offsets. Here the record's fade must
    // still equal a default one afterwards.
    move->newEndTime = 5;
    MultitrackSequenceEditor::Create(session.sequence)->UpdateTrimmedFades(move, false);
    EXPECT_EQ(move->newFadeOut, hbe::FadeParams());
}

// A partner is kept only while the two clips really overlap at that edge, judged by the times both
// will have after the change.
TEST(MultitrackSequenceEditor, TrimRecordsKeepOnlyPartnersThatStillCrossfade)
{
    struct Row {
        const char* what;
        int64_t start, end;                  // the clip's new times
        int64_t headStart, headEnd;          // the head partner's new times in the list; 0, 0: not in it
        bool keepHead, keepTail;
    };
    // The partners lie at [8000, 11000) and [19000, 25000). A clip starting at 11000 only touches
    // the first, and touching is no overlap. A partner in the list counts with its new times: with
    // the clip at 12000 and the partner ending at 12500 they overlap by 500, although the partner
    // ends at 11000 now. In the last row the clip ends at 10900, before the head partner's end at
    // 11000, so that crossfade goes as well as the one at the tail.
    const Row rows[] = {
        {"both still overlap", 10500, 20000, 0, 0, true, true},
        {"head trimmed to the partner's end", 11000, 20000, 0, 0, false, true},
        {"tail trimmed to the partner's start", 10000, 19000, 0, 0, true, false},
        {"partner moving away in the list", 10000, 20000, 5000, 9000, false, true},
        {"partner moving along in the list", 12000, 20000, 9000, 12500, true, true},
        {"head partner no longer ends inside", 10000, 10900, 0, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Session session;
        auto head = session.Add(8000, 11000, session.track1);
        auto clip = session.Add(10000, 20000, session.track1);
        auto tail = session.Add(19000, 25000, session.track1);
        Crossfade(head, clip);
        Crossfade(clip, tail);
        auto move = Record(clip, session.track1);
        move->newStartTime = row.start;
        move->newEndTime = row.end;
        // The list holds pointers, so the update writes to the very records the test reads
        // afterwards. The partner's record, when there is one, comes second.
        MultitrackSequenceEditor::ClipMoveList moves{move};
        if (row.headEnd) {
            auto other = Record(head, session.track1);
            other->newStartTime = row.headStart;
            other->newEndTime = row.headEnd;
            moves.push_back(other);
        }
        MultitrackSequenceEditor::Create(session.sequence)->UpdateCrossfadedClipsInTrimInfo(moves);
        EXPECT_EQ(move->newHeadCrossfadeClip, row.keepHead ? head : nullptr);
        EXPECT_EQ(move->newTailCrossfadeClip, row.keepTail ? tail : nullptr);
        // A dropped partner must take its fade with it: the fade is empty exactly when the link is
        // gone, since a fade left behind would be heard without the other clip's half.
        EXPECT_EQ(move->newFadeIn.beginOffset == move->newFadeIn.endOffset, !row.keepHead);
        EXPECT_EQ(move->newFadeOut.beginOffset == move->newFadeOut.endOffset, !row.keepTail);
        EXPECT_EQ(move->oldHeadCrossfadeClip, head) << "the old partners stay";
    }
}

// Runs all three kinds of edit on one crossfaded pair, where a at [1000, 3000) and b from 2500
// overlap by 500. Each edit ends with an Undo, so the next one starts from the same two states.
TEST(MultitrackSequenceEditor, MoveTrimAndSlipUndoExactlyWithTheirFades)
{
    Session session;
    auto a = session.Add(1000, 3000, session.track1);
    auto b = session.Add(2500, 5000, session.track1, 700);
    Crossfade(a, b);
    const ClipState beforeA = ClipState::Of(a), beforeB = ClipState::Of(b);
    auto editor = MultitrackSequenceEditor::Create(session.sequence);

    // b moves to the other track: its head crossfade with a ends.
    auto move = Record(b, session.track1);
    move->newTrack = session.track2;
    move->newStartTime = 10000;
    move->newEndTime = 12500;
    // The caller states the end of the crossfade in the record, both the missing partner and the
    // empty fade-in. Clip a has no record of its own, so clearing its side is left to the action.
    move->newHeadCrossfadeClip = nullptr;
    move->newFadeIn = Fade(0, 0, true);
    auto moveAction = editor->CreateMoveClipsAction({move});
    EXPECT_EQ(Children(moveAction), 3u) << "the move, a fade-in and a fade-out action";
    EXPECT_EQ(ClipState::Of(b), beforeB) << "nothing happens before it is performed";
    moveAction->Redo();
    EXPECT_EQ(session.sequence->TrackForClip(b), session.track2);
    EXPECT_EQ(b->GetStartTime(), 10000);
    EXPECT_EQ(b->GetEndTime(), 12500);
    EXPECT_EQ(b->GetContentInPoint(), 700);
    EXPECT_FALSE(b->GetHeadCrossfadeClip());
    EXPECT_FALSE(a->GetTailCrossfadeClip());
    EXPECT_FALSE(a->HasFadeOut()) << "the old partner's fade is emptied";
    moveAction->Undo();
    EXPECT_EQ(session.sequence->TrackForClip(b), session.track1);
    EXPECT_EQ(ClipState::Of(a), beforeA);
    EXPECT_EQ(ClipState::Of(b), beforeB);
    // Performed once more after an Undo: the action must keep enough to move the clip again and
    // not use up its record.
    moveAction->Redo();
    EXPECT_EQ(session.sequence->TrackForClip(b), session.track2);
    moveAction->Undo();

    // a's tail is trimmed back off b: start, end and in-point, the fades and the link.
    auto trim = Record(a, session.track1);
    // The new end at 2000 lies before b's start at 2500, so no overlap is left.
    trim->newEndTime = 2000;
    // This step alone also drops the partner from the record when the new end leaves it, without a
    // call of UpdateCrossfadedClipsInTrimInfo.
    editor->UpdateTrimmedFades(trim, false);
    EXPECT_FALSE(trim->newTailCrossfadeClip);
    auto withFades = editor->CreateTrimClipsAction({trim}, false, true);
    EXPECT_EQ(Children(withFades), 3u);
    // Built from the same record just to count its children and never performed. The fades are
    // separate children, so leaving them out leaves the trim alone.
    EXPECT_EQ(Children(editor->CreateTrimClipsAction({trim}, false, false)), 1u) << "no fade actions";
    withFades->Redo();
    EXPECT_EQ(a->GetEndTime(), 2000);
    EXPECT_FALSE(a->GetTailCrossfadeClip());
    EXPECT_FALSE(b->GetHeadCrossfadeClip());
    withFades->Undo();
    EXPECT_EQ(ClipState::Of(a), beforeA);
    EXPECT_EQ(ClipState::Of(b), beforeB);

    // b's head trimmed: the in-point moves with the start.
    auto head = Record(b, session.track1);
    // Start and in-point both grow by 100, which keeps the remaining content at its place in the
    // session. The new start is still before a's end at 3000, so 400 of the overlap and the link
    // remain.
    head->newStartTime = 2600;
    head->newContentInPoint = 800;
    editor->UpdateTrimmedFades(head, true);
    auto headTrim = editor->CreateTrimClipsAction({head}, true, true);
    headTrim->Redo();
    EXPECT_EQ(b->GetStartTime(), 2600);
    EXPECT_EQ(b->GetContentInPoint(), 800);
    EXPECT_EQ(b->GetHeadCrossfadeClip(), a) << "still overlapping a";
    headTrim->Undo();
    EXPECT_EQ(ClipState::Of(b), beforeB);

    // The slip changes the in-point alone.
    auto slip = editor->CreateSlipClipAction(b, 200);
    slip->Redo();
    EXPECT_EQ(b->GetContentInPoint(), 200);
    EXPECT_EQ(b->GetStartTime(), 2500);
    slip->Undo();
    EXPECT_EQ(ClipState::Of(b), beforeB);
}

} // namespace
