// The fades and crossfade partners a session works out on move records before a move, trim or
// stretch is committed, and the runs of records per destination track.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "MoveFadesReference.h"
#include "MultitrackDocumentTestAccess.h"
#include "SessionTestSupport.h"
#include "Multitrack/Editors/AudioClipActions.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "hbe/ClipMove.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoClipTrack.h"
#include "zvundo/MultiAction.h"

namespace {

using namespace sessiontest;
using app::MultitrackDocumentTestAccess;
using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;
using ClipMoveList = app::MultitrackDocument::ClipMoveList;
using Fade = hbe::FadeParams;
using DocTrack = app::MultitrackDocument::TrackPtr;

/// The default curve a gesture caches: distinct from every clip's own, so a made crossfade shows.
const Fade kDefaults{0, 0, false, false, 37, 0.25f, true};

// The offsets count samples from the clip's start, not from the session's. The last argument tells
// a fade-in from a fade-out.
Fade F(int64_t begin, int64_t end, bool fadeIn) { return edtest::Fade(begin, end, fadeIn); }

// Each test builds clips, wraps them in move records, runs one step of the session on the records
// and reads the results back from the records. Clips have to be fully set up before their record
// is made, because a new record starts out with the clip's current times, fades and partners.
class MoveFades : public ::testing::Test {
protected:
    // New crossfades are switched on for every test by default. Tests that need the setting off
    // call this again before they process their records.
    void SetUp() override { MultitrackDocumentTestAccess::SetGestureFadeValues(*session_, true, kDefaults); }

    // Leaving out the fade arguments gives a clip without audible fades: an empty fade-in at 0 and
    // an empty fade-out at the clip's end.
    ClipPtr Clip(int64_t start, int64_t end, Fade in = F(0, 0, true), Fade out = F(0, 0, false))
    {
        // Off the track: only the records are read, the clips' own state.
        ClipPtr clip = edtest::MakeClip(start, end);
        // An absent fade-out sits at the clip's length, not at 0, so Clip(5000, 9000) gets the
        // offsets 4000 and 4000. A caller that passes 0, 0 explicitly gets the same result.
        if (out.beginOffset == 0 && out.endOffset == 0)
            out.beginOffset = out.endOffset = end - start;
        clip->SetFadeInParams(in);
        clip->SetFadeOutParams(out);
        return clip;
    }
    // Only the new times are changed here. The old values and the fades stay as the record's
    // constructor took them from the clip, which is what the processing compares against.
    static ClipMovePtr Move(const ClipPtr& clip, const TrackPtr& track, int64_t start, int64_t end)
    {
        ClipMovePtr move(new hbe::ClipMove(clip, track));
        move->newStartTime = start;
        move->newEndTime = end;
        return move;
    }
    ClipMovePtr Move(const ClipPtr& clip, int64_t start, int64_t end) { return Move(clip, track_, start, end); }
    // A clip that stays still needs a record, since overlaps are looked for among the records in
    // the list and not among the clips on the track.
    ClipMovePtr Stay(const ClipPtr& clip) { return Move(clip, clip->GetStartTime(), clip->GetEndTime()); }
    // The list is a copy but its elements are pointers, so the results are written to the caller's
    // own records.
    void Process(ClipMoveList moves) { session_->ProcessTrackFades(track_, moves); }

    SessionPtr session_ = NewSession(480000);
    // Declared after session_ because its initializer uses it; members are initialized in
    // declaration order.
    TrackPtr track_ = AddTrack(session_);
};

// Compares the two offsets only. Tests that care about the curve check the shape separately.
void ExpectTimes(const Fade& fade, int64_t begin, int64_t end, const std::string& what)
{
    EXPECT_EQ(fade.beginOffset, begin) << what;
    EXPECT_EQ(fade.endOffset, end) << what;
}

// Each row processes a single record, so no partner can turn up and only the plain fade rules
// apply.
TEST_F(MoveFades, PlainFadesFollowTheTrimAndTheInteractiveStretch)
{
    // The clip is [1000, 5000); the fades are offsets from its start.
    struct Row {
        const char* what;
        Fade in, out;
        // The new extent on the timeline. Trimming the head from 1000 to 1500 takes 500 off every
        // offset: the fade-in's end 400 would become -100 and is held at 0, while the fade-out
        // 3600 to 4000 becomes 3100 to 3500.
        int64_t start, end;
        // The ratio scales the offsets when the length changes with it: from 4000 to 6000 samples
        // at 1.5, 401 becomes 601.5 and rounds to 602, and 3601 becomes 5401.5 and rounds to 5402.
        // With the length unchanged the ratio is ignored.
        double ratio;
        // Expected offsets from the new start. They stay within the new length, and the fade-out's
        // begin is raised to the fade-in's end if needed: after a head trim of 100, a fade-in to
        // 2000 ends at 1900 and a fade-out from 1500 would begin at 1400, so it begins at 1900.
        int64_t inEnd, outBegin, outEnd;
    } rows[] = {
        {"pure move keeps both", F(0, 400, true), F(3600, 4000, false), 2000, 6000, 1.0, 400, 3600, 4000},
        {"head trim past the fade-in", F(0, 400, true), F(3600, 4000, false), 1500, 5000, 1.0, 0, 3100, 3500},
        {"head trim by the fade-in's length", F(0, 400, true), F(3600, 4000, false), 1400, 5000, 1.0, 0, 3200, 3600},
        {"head trim outward: the fade-in's end stays put", F(0, 400, true), F(3600, 4000, false), 800, 5000, 1.0, 600,
         3800, 4200},
        {"no fade-in stays none outward", F(0, 0, true), F(3600, 4000, false), 800, 5000, 1.0, 0, 3800, 4200},
        {"the fade-out never starts before the fade-in ends", F(0, 2000, true), F(1500, 4000, false), 1100, 5000, 1.0,
         1900, 1900, 3900},
        {"tail trim before the fade-out", F(0, 400, true), F(3600, 4000, false), 1000, 4000, 1.0, 400, 3000, 3000},
        {"tail trim inside the fade-out", F(0, 400, true), F(3600, 4000, false), 1000, 4800, 1.0, 400, 3600, 3800},
        {"tail trim that cuts the fade-in back", F(0, 3000, true), F(3600, 4000, false), 1000, 3500, 1.0, 2500, 2500,
         2500},
        {"no fade-out: empty at the new end", F(0, 400, true), F(4000, 4000, false), 1000, 5500, 1.0, 400, 4500, 4500},
        {"interactive stretch 1.5 rounds half up", F(0, 401, true), F(3601, 4000, false), 1000, 7000, 1.5, 602, 5402,
         6000},
        {"interactive stretch without fades", F(0, 0, true), F(4000, 4000, false), 1000, 7000, 1.5, 0, 6000, 6000},
        {"a stretch ratio on a pure move does nothing", F(0, 400, true), F(3600, 4000, false), 3000, 7000, 1.5, 400,
         3600, 4000},
    };
    for (const Row& row : rows) {
        ClipPtr clip = Clip(1000, 5000, row.in, row.out);
        clip->SetInteractiveStretchRatio(row.ratio);
        ClipMovePtr move = Move(clip, row.start, row.end);
        Process({move});
        ExpectTimes(move->newFadeIn, 0, row.inEnd, std::string(row.what) + ": fade-in");
        ExpectTimes(move->newFadeOut, row.outBegin, row.outEnd, std::string(row.what) + ": fade-out");
        EXPECT_EQ(move->newFadeIn.shape, row.in.shape) << row.what << ": a plain fade keeps its curve";
        EXPECT_FALSE(move->newHeadCrossfadeClip || move->newTailCrossfadeClip) << row.what;
    }
}

// A crossfade has to appear on both records at once: the earlier clip names the later one as its
// tail partner, and the later clip names the earlier one as its head partner.
TEST_F(MoveFades, OverlapsBecomeCrossfadesWhereAllowed)
{
    // A is [0, 4000), B [5000, 9000) moved to overlap A by 1000: [3000, 7000).
    enum Setup { kPlain, kLinked, kBDisallows };
    struct Row {
        const char* what;
        Setup setup;
        bool setting;
        // B keeps its length of 4000. At 4000 it only meets A's end and shares no sample with it;
        // at 0 both clips start together, so neither is the earlier one that could fade out into
        // the other.
        int64_t bStart;
        bool made;
    } rows[] = {
        {"both allow, setting on", kPlain, true, 3000, true},
        {"setting off", kPlain, false, 3000, false},
        {"setting off keeps an existing one", kLinked, false, 3000, true},
        {"one clip refuses", kBDisallows, true, 3000, false},
        {"touching", kPlain, true, 4000, false},
        {"equal starts", kPlain, true, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClipPtr a = Clip(0, 4000, F(0, 300, true), F(3700, 4000, false));
        // The linked pair first overlaps by 500, from 3500 to 4000. Moving B to 3000 widens this
        // to 1000, so the row also shows that a kept crossfade is resized to the new overlap.
        ClipPtr b = Clip(row.setup == kLinked ? 3500 : 5000, row.setup == kLinked ? 7500 : 9000);
        if (row.setup == kLinked)
            edtest::Crossfade(a, b);
        b->SetAutoCrossfadeAllowed(row.setup != kBDisallows);
        MultitrackDocumentTestAccess::SetGestureFadeValues(*session_, row.setting, kDefaults);
        ClipMovePtr stay = Stay(a);
        ClipMovePtr move = Move(b, row.bStart, row.bStart + 4000);
        Process({stay, move});
        if (row.made) {
            EXPECT_EQ(stay->newTailCrossfadeClip, b);
            EXPECT_EQ(move->newHeadCrossfadeClip, a);
            // Both fades cover the same stretch of the timeline, 3000 to 4000. The numbers differ
            // because each is counted from its own clip's start, 0 for A and 3000 for B.
            ExpectTimes(stay->newFadeOut, 3000, 4000, "A's fade-out over the overlap");
            ExpectTimes(move->newFadeIn, 0, 1000, "B's fade-in over the overlap");
            const Fade& curve = row.setup == kLinked ? b->GetFadeInParams() : kDefaults;
            EXPECT_EQ(move->newFadeIn.shape, curve.shape) << "a new crossfade takes the default curve, an old one its own";
            EXPECT_EQ(move->newFadeIn.logarithmic, curve.logarithmic);
        } else {
            EXPECT_FALSE(stay->newTailCrossfadeClip);
            EXPECT_FALSE(move->newHeadCrossfadeClip);
            // The overlap itself is no reason to touch a plain fade: without a crossfade A's
            // fade-out follows the trim rules alone, and A was not trimmed.
            ExpectTimes(stay->newFadeOut, 3700, 4000, "A keeps its plain fade-out");
        }
    }
}

// The crossfade covered 3000 to 4000. Once B starts at 6000 nothing overlaps, and A's fade-out
// must shrink to nothing at its end instead of staying behind as a plain fade of 1000 samples.
TEST_F(MoveFades, APartnerThatMovesAwayLeavesAnEmptyFade)
{
    ClipPtr a = Clip(0, 4000, F(0, 300, true));
    ClipPtr b = Clip(3000, 7000);
    edtest::Crossfade(a, b);
    ClipMovePtr stay = Stay(a);
    ClipMovePtr move = Move(b, 6000, 10000);
    Process({stay, move});
    EXPECT_FALSE(stay->newTailCrossfadeClip);
    ExpectTimes(stay->newFadeOut, 4000, 4000, "no plain fade takes the crossfade's place");
    EXPECT_FALSE(move->newHeadCrossfadeClip);
    ExpectTimes(move->newFadeIn, 0, 0, "B");
}

TEST_F(MoveFades, AThirdClipInTheOverlapBlocksANewCrossfadeOnly)
{
    // A [0, 4000) and B moved to [3000, 7000) overlap over [3000, 4000]; C lies as each row says.
    // A linked pair stands at [0, 4000) and [2900, 6900) and moves by +100 together.
    struct Row {
        const char* what;
        // Contact at an edge from outside does not block, so a clip ending at 3000 is harmless. An
        // empty clip at 3000 does block, although it too ends there, because it also starts at the
        // overlap's first sample.
        int64_t cStart, cEnd;
        bool linked;  // A and B were crossfaded, and both move by +100
        bool made;
    } rows[] = {
        {"inside", 3200, 3400, false, false},
        {"across the overlap's start", 2500, 3100, false, false},
        {"across its end", 3900, 4500, false, false},
        {"empty, inside", 3500, 3500, false, false},
        {"empty, at its start", 3000, 3000, false, false},
        {"touching its start from before", 2000, 3000, false, true},
        {"touching its end from after", 4000, 4500, false, true},
        {"inside, the pair moving together", 3200, 3400, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClipPtr a = Clip(0, 4000);
        ClipPtr b = Clip(row.linked ? 2900 : 5000, row.linked ? 6900 : 9000);
        if (row.linked)
            edtest::Crossfade(a, b);
        ClipPtr c = Clip(row.cStart, row.cEnd);
        // Moving both clips by 100 puts B at 3000 in the linked row too, with A now ending at
        // 4100. C at 3200 to 3400 then lies inside the overlap without breaking the existing link.
        const int64_t shift = row.linked ? 100 : 0;
        ClipMovePtr ma = Move(a, shift, 4000 + shift);
        ClipMovePtr mb = Move(b, 3000, 7000);
        ClipMovePtr mc = Stay(c);
        Process({ma, mb, mc});
        // Only the link between A and B is compared. In the rows that expect none, this does not
        // rule out a link with C.
        EXPECT_EQ(ma->newTailCrossfadeClip == b, row.made);
        EXPECT_EQ(mb->newHeadCrossfadeClip == a, row.made);
    }
}

TEST_F(MoveFades, OtherClipsAndOtherTracksAreLeftAlone)
{
    ClipPtr a = Clip(0, 4000, F(0, 300, true));
    ClipPtr b = Clip(5000, 9000);
    const auto format = hbe::VideoFormat(30, 640, 480);
    const auto videoTrack = hbe::VideoClipTrack::Create(format, 48000, u"Video");
    const auto video = hbe::VideoClip::CreateClip(3000, 7000, 0, format, 48000, nullptr);
    // The video clip's record sits in the same list as the audio records, so the processing has to
    // tell clips apart by their kind and not rely on the list holding one kind.
    ClipMovePtr mv(new hbe::ClipMove(video, track_));
    mv->newStartTime = 3500;
    mv->newEndTime = 7500;
    // Taken by value before any processing, so that it can be compared after the record has been
    // through it.
    const Fade untouched = mv->newFadeIn;

    // On a video track nothing is written, not even the plain fades.
    ClipMovePtr ma = Move(a, 0, 3000);
    // A is trimmed to 3000 samples, which on an audio track would pull its empty fade-out from
    // 4000 to 3000. The unchanged 4000 below proves that the trim rules were not run.
    ClipMoveList list{ma, Move(b, 3000, 7000), mv};
    session_->ProcessTrackFades(videoTrack, list);
    ExpectTimes(ma->newFadeIn, 0, 300, "as the record was made");
    ExpectTimes(ma->newFadeOut, 4000, 4000, "as the record was made");

    // A video clip's record is left as it is, though it lies across the overlap and blocks.
    ClipMovePtr mb = Move(b, 3000, 7000);
    // A null entry in the list must be skipped. Without the video record, A and B would crossfade
    // over 3000 to 4000 as in the plain overlap test; lying at 3500 to 7500, it enters that
    // overlap.
    Process({Stay(a), mb, mv, nullptr});
    EXPECT_EQ(mv->newFadeIn, untouched);
    EXPECT_FALSE(mv->newHeadCrossfadeClip);
    EXPECT_FALSE(mb->newHeadCrossfadeClip) << "any clip in the overlap blocks";
}

// A run is a half-open pair of iterators into the list passed in, so it is valid only while that
// list lives and is not resized. The checks turn the iterators into indexes.
TEST_F(MoveFades, RunsPerDestinationTrack)
{
    TrackPtr b = AddTrack(session_), c = AddTrack(session_), d = AddTrack(session_);
    const auto move = [&](const TrackPtr& from, const TrackPtr& to) {
        ClipMovePtr m = Move(Clip(0, 10), from, 0, 10);
        m->oldTrack = from;
        m->newTrack = to;
        return m;
    };
    // A, A, B, A: the second run of A is not recorded; A's run came from two old tracks.
    ClipMoveList moves{move(c, track_), move(d, track_), move(c, b), move(track_, track_)};
    std::map<DocTrack, app::MultitrackDocument::ClipMoveRun> runs;
    std::set<DocTrack> touched;
    session_->GetTrackMoveInfo(runs, touched, moves);
    // Stops the test if a run is absent, since indexing the map with a missing track would quietly
    // insert an empty entry.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[track_].first - moves.begin(), 0);
    EXPECT_EQ(runs[track_].second - moves.begin(), 2);
    EXPECT_EQ(runs[b].first - moves.begin(), 2);
    EXPECT_EQ(runs[b].second - moves.begin(), 3);
    EXPECT_EQ(touched, (std::set<DocTrack>{track_, b, c, d})) << "every track a clip of a run leaves";

    // A record without a destination belongs to no run and cuts the one it stands in.
    ClipMoveList gaps{move(c, track_), move(d, nullptr), move(c, track_)};
    // Both containers are emptied so that results of the previous call cannot satisfy the next
    // checks.
    runs.clear();
    touched.clear();
    session_->GetTrackMoveInfo(runs, touched, gaps);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[track_].second - gaps.begin(), 1);
    // The set holds the destinations of the recorded runs and the tracks their clips come from.
    // The old track d is absent because its record has no destination.
    EXPECT_EQ(touched, (std::set<DocTrack>{track_, c}));

    ClipMoveList none;
    runs.clear();
    touched.clear();
    session_->GetTrackMoveInfo(runs, touched, none);
    EXPECT_TRUE(runs.empty() && touched.empty());
}

// A fade-in action is added only if the clip had no head partner, gains one, and that partner has
// an entry of its own among the moves.
TEST_F(MoveFades, MovedPartnersGetTheirFadeInAction)
{
    // The clips do not overlap at all. This step goes by the partner fields of the records and not
    // by the times.
    ClipPtr p = Clip(0, 4000), a = Clip(5000, 9000), outsider = Clip(20000, 24000);
    const auto record = [&](const ClipPtr& clip, const ClipPtr& oldHead, const ClipPtr& newHead) {
        ClipMovePtr m = Stay(clip);
        m->oldHeadCrossfadeClip = oldHead;
        m->newHeadCrossfadeClip = newHead;
        m->oldFadeIn = F(0, 100, true);
        m->newFadeIn = F(0, 700, true);
        return m;
    };
    struct Row {
        const char* what;
        ClipMovePtr move;
        bool withPartnerEntry;
        size_t actions;
    } rows[] = {
        {"new head partner that has an entry", record(a, nullptr, p), true, 1},
        {"the partner has no entry", record(a, nullptr, p), false, 0},
        {"the clip had a head partner", record(a, outsider, p), true, 0},
        {"no new head partner", record(a, nullptr, nullptr), true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        app::MultitrackDocument::TrackClipMoves moves{{track_, row.move}};
        // The partner's entry goes in beside the first one under the same track. It has no new
        // head partner itself, so it adds no action of its own.
        if (row.withPartnerEntry)
            moves.emplace(track_, Stay(p));
        boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(u"c"));
        session_->AddFadeInActionsForMovedPartners(moves, compound);
        ASSERT_EQ(compound->size(), row.actions);
        if (row.actions == 0)
            continue;
        // The action links a to p from the record's old fade to its new one, and back.
        compound->Redo();
        EXPECT_EQ(a->GetHeadCrossfadeClip(), p);
        EXPECT_EQ(p->GetTailCrossfadeClip(), a);
        ExpectTimes(a->GetFadeInParams(), 0, 700, "redo");
        // Undoing also matters for the other rows, which share the clips a and p and should find
        // them unlinked again.
        compound->Undo();
        EXPECT_FALSE(a->GetHeadCrossfadeClip());
        EXPECT_FALSE(p->GetTailCrossfadeClip());
        ExpectTimes(a->GetFadeInParams(), 0, 100, "undo");
    }
}

/// A seeded layout of one track: clips with random extents (touching, equal and empty ones
/// included), fades, crossfades with their neighbours, permissions, and moves and trims.
struct Layout {
    std::vector<ClipPtr> clips;
    // Shuffled separately from the clips, so equal indexes in the two lists do not belong
    // together.
    ClipMoveList moves;
};

// Every choice draws from the one generator in turn, so adding, removing or reordering a draw
// changes all that follows, in this layout and in later ones.
Layout Generate(const TrackPtr& track, std::mt19937& random)
{
    // Gives 0 to n - 1, so n must be at least 1.
    const auto below = [&](int64_t n) { return int64_t(std::uniform_int_distribution<int64_t>(0, n - 1)(random)); };
    Layout layout;
    const int64_t count = 1 + below(300);
    // Dense and sparse tracks alike: the mean distance between starts runs from 30 to 1800 samples.
    const int64_t span = 100 + count * (30 + below(1770));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t start = below(span) / 10 * 10;  // coarse, so edges meet and repeat
        // One clip in eight is empty. The others are 10 to 2000 samples long, in steps of ten like
        // the starts.
        const int64_t length = below(8) == 0 ? 0 : 10 + below(2000) / 10 * 10;
        ClipPtr clip = edtest::MakeClip(start, start + length);
        if (below(3))
            clip->SetFadeInParams(F(0, below(length + 1), true));
        // The begin may equal the length, which gives an empty fade-out. It is drawn independently
        // of the fade-in, so the two can overlap.
        if (below(3)) {
            const int64_t begin = below(length + 1);
            clip->SetFadeOutParams(F(begin, length, false));
        }
        clip->SetAutoCrossfadeAllowed(below(5) != 0);
        if (below(6) == 0)
            clip->SetInteractiveStretchRatio(below(2) ? 1.5 : 0.75);
        layout.clips.push_back(clip);
    }
    // Crossfades between overlapping neighbours in start order, also over several clips' heads.
    std::vector<ClipPtr> sorted = layout.clips;
    std::sort(sorted.begin(), sorted.end(), [](const ClipPtr& x, const ClipPtr& y) { return x->GetStartTime() < y->GetStartTime(); });
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        // Picks a partner one to three places further on. The minimum keeps the index inside the
        // list, and the loop's condition leaves at least one clip to pick.
        const ClipPtr &x = sorted[i], &y = sorted[i + 1 + size_t(below(std::min<int64_t>(3, sorted.size() - i - 1)))];
        // Each clip may have one partner per side. The pair must overlap with neither clip
        // containing the other, which also keeps empty clips out of crossfades.
        if (below(2) && !x->GetTailCrossfadeClip() && !y->GetHeadCrossfadeClip() && x->GetStartTime() < y->GetStartTime() &&
            y->GetStartTime() < x->GetEndTime() && x->GetEndTime() < y->GetEndTime())
            edtest::Crossfade(x, y);
    }
    // Records are made after the crossfades so that they carry the old partners, which decide
    // whether a crossfade is kept, lost or new.
    for (const ClipPtr& clip : layout.clips) {
        ClipMovePtr move(new hbe::ClipMove(clip, track));
        switch (below(4)) {
        case 0: break;  // staying
        case 1: {       // moved
            // Gives -400 to 400 in steps of ten, so moved edges still meet others exactly.
            // Division rounds toward zero, so draws from -9 to 9 mean no shift.
            const int64_t shift = (below(801) - 400) / 10 * 10;
            move->newStartTime += shift;
            move->newEndTime += shift;
            break;
        }
        // A head trim stops at the clip's end, and the tail trim below stops at its start, so a
        // clip can become empty but not get a negative length.
        case 2: move->newStartTime = std::min(move->newEndTime, move->newStartTime + (below(801) - 400) / 10 * 10); break;
        default: move->newEndTime = std::max(move->newStartTime, move->newEndTime + (below(801) - 400) / 10 * 10);
        }
        layout.moves.push_back(move);
    }
    // The result must not depend on the records arriving in start order.
    std::shuffle(layout.moves.begin(), layout.moves.end(), random);
    return layout;
}

// Copies the records but not the clips they point to, so partner pointers from two copies can be
// compared directly. Null entries are not allowed here, as each record is dereferenced.
ClipMoveList Copies(const ClipMoveList& moves)
{
    ClipMoveList copies;
    for (const auto& move : moves)
        copies.push_back(new hbe::ClipMove(*move));
    return copies;
}

// Runs the session's processing and a separate reference implementation on the same input and
// expects equal records.
TEST_F(MoveFades, GeneratedLayoutsMatchThePlainWalk)
{
    std::mt19937 random(20270101);
    size_t crossfades = 0, lost = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("layout " + std::to_string(round));
        const TrackPtr& track = track_;
        Layout layout = Generate(track, random);
        // Every fourth layout, 15 of the 60, runs with new crossfades off, which leaves only
        // existing ones to keep or lose.
        const bool setting = round % 4 != 3;
        MultitrackDocumentTestAccess::SetGestureFadeValues(*session_, setting, kDefaults);
        // Each side needs its own copies because processing writes to the records. Both keep the
        // list's order, so an index means the same clip on both sides.
        ClipMoveList fast = Copies(layout.moves), plain = Copies(layout.moves);
        session_->ProcessTrackFades(track, fast);
        fadesref::ProcessTrackFades(setting, kDefaults, track, plain);
        for (size_t i = 0; i < fast.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            ASSERT_EQ(fast[i]->newFadeIn, plain[i]->newFadeIn);
            ASSERT_EQ(fast[i]->newFadeOut, plain[i]->newFadeOut);
            ASSERT_EQ(fast[i]->newHeadCrossfadeClip, plain[i]->newHeadCrossfadeClip);
            ASSERT_EQ(fast[i]->newTailCrossfadeClip, plain[i]->newTailCrossfadeClip);
            // Counts head partners only, since counting both ends would count each crossfade
            // twice.
            crossfades += fast[i]->newHeadCrossfadeClip ? 1 : 0;
            // A clip that changes from one head partner to another is not counted as a loss.
            lost += fast[i]->oldHeadCrossfadeClip && !fast[i]->newHeadCrossfadeClip ? 1 : 0;
        }
    }
    // The layouts make crossfades and lose some.
    EXPECT_GT(crossfades, 100u);
    // Guards the test itself: if the generator stopped producing crossfades, the comparison would
    // still pass while checking very little.
    EXPECT_GT(lost, 10u);
}

} // namespace
