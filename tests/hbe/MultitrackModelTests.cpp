/*
 * Exercises the multitrack model from the bottom up: clips in a track's container, tracks in a
 * session's group, then routing, solo, signals, undo and cloning on top of them. Small helpers
 * build a stereo format, clips that have times but no audio, and a session that starts with a
 * hidden metronome track and a master. The tests change these objects through their public calls,
 * often from tables of steps, and compare order, indexes, ids and fired signals with values worked
 * out by hand. Steps in a table, and blocks within a test, build on the state left by the ones
 * before, so reordering them changes the expected results. Two helpers further down serve the
 * editing tests: one turns signals into a text log, the other turns a move record into its
 * reverse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMove.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"

namespace {

using hbe::AudioClipTrack;
using hbe::AudioSourceSequenceClip;
using hbe::BusTrack;
using hbe::Clip;
using hbe::ClipMove;
using hbe::MultitrackSequence;
using ClipPtr = boost::intrusive_ptr<Clip>;

hbe::AudioFormat Stereo() { return hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000); }

// Times are in samples, with the end exclusive: a clip from 1000 to 2000 has 1999 as its last
// sample. The null last argument gives the clip no audio source, so these tests depend on times
// and links alone and need no media.
boost::intrusive_ptr<AudioSourceSequenceClip> MakeClip(int64_t start, int64_t end, int64_t inPoint = 0)
{
    return AudioSourceSequenceClip::CreateClip(start, end, inPoint, Stereo(), nullptr);
}

// A new session already holds two tracks, the metronome at index 0 and the master at the end, so
// the indexes used by the tests have to allow for both.
boost::intrusive_ptr<MultitrackSequence> MakeSession() { return MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 48000); }

// Reads the start times in the container's own iteration order, without sorting, so the result
// shows how the container keeps its clips.
std::vector<int64_t> Starts(const hbe::ClipContainer& container)
{
    std::vector<int64_t> starts;
    for (auto it = container.ClipBegin(); it != container.ClipEnd(); ++it)
        starts.push_back((*it)->GetStartTime());
    return starts;
}

TEST(ClipContainer, KeepsClipsOrderedByStartThroughChanges)
{
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    auto a = MakeClip(100, 200);
    auto b = MakeClip(100, 150); // same start: after a
    auto c = MakeClip(-50, 10);  // before the time line's start
    auto d = MakeClip(500, 600);
    // The clips go in as a, b, c, d although c starts first, so the container has to place c
    // itself and can't rely on the order of insertion.
    for (const auto& clip : {a, b, c, d})
        ASSERT_TRUE(track->AddClip(clip));
    EXPECT_EQ(Starts(*track), (std::vector<int64_t>{-50, 100, 100, 500}));
    // The start times alone can't tell a from b, as both are 100. Comparing the pointers proves
    // that the one added first stays in front.
    EXPECT_EQ(*std::next(track->ClipBegin()), a);
    EXPECT_EQ(*std::next(track->ClipBegin(), 2), b);

    // A change and the full order expected after it. The clips aren't reset between steps, so each
    // order follows from all the changes so far.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<ClipPtr> order;
    };
    // Starting from c -50, a 100, b 100, d 500: a goes to 700 and is last; d goes to 100 and lands
    // behind b, which was already there; a's head goes to -100, ahead of c at -50; c goes to 100
    // and lands behind both b and d. A clip that arrives at a taken start is therefore placed
    // after the clips that have it.
    const Step steps[] = {
        {"a moves past d", [&] { a->SetStartTime(700); }, {c, b, d, a}},
        {"d moves to b's start: after b", [&] { d->SetStartTime(100); }, {c, b, d, a}},
        {"a trimmed at its head to before everything", [&] { a->TrimStart(-100); }, {a, c, b, d}},
        {"c's times all at once", [&] { c->SetTimes(100, 120, 0); }, {a, b, d, c}},
        {"an end change keeps the order", [&] { b->SetEndTime(10000); }, {a, b, d, c}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(track->GetClips(), step.order) << step.what;
    }
    // The head went from 700 to -100, which is 800 samples to the left. With an in-point of 0
    // there is no earlier source to uncover, so the in-point stops at 0 and doesn't become -800.
    EXPECT_EQ(a->GetContentInPoint(), 0) << "a head trim before the source's start keeps the in-point at 0";
    EXPECT_FALSE(track->AddClip(a)) << "a clip is held once";
    auto other = AudioClipTrack::Create(Stereo(), u"U");
    EXPECT_FALSE(other->AddClip(a)) << "and by one container";
    EXPECT_FALSE(track->AddClip(hbe::VideoClip::Create(nullptr))) << "a clip track takes audio clips only";
    // Removal has to come first: the other track refused this same clip a moment ago, and accepts
    // it once no container holds it.
    EXPECT_TRUE(track->RemoveClip(a));
    EXPECT_FALSE(track->FindClip(a));
    EXPECT_TRUE(other->AddClip(a));
}

TEST(ClipContainer, FindsItsClipsByIdentifierThroughMovesAndRemoval)
{
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    auto other = AudioClipTrack::Create(Stereo(), u"O");
    // Both clips start at 100, so a lookup that went by start time could return the wrong one; the
    // identifier has to decide.
    auto a = MakeClip(100, 200);
    auto b = MakeClip(100, 150);
    ASSERT_TRUE(track->AddClip(a));
    ASSERT_TRUE(track->AddClip(b));
    EXPECT_EQ(track->FindClipByUID(a->GetUID()), a);
    EXPECT_EQ(track->FindClipByUID(b->GetUID()), b);
    // An identifier that belongs to no clip gives a null pointer, which is how callers learn that
    // nothing was found.
    EXPECT_FALSE(track->FindClipByUID(zvcore::utility::Guid()));
    a->SetStartTime(5000);
    EXPECT_EQ(track->FindClipByUID(a->GetUID()), a) << "a move re-keys the order, not the index";
    // A copy has an identifier of its own.
    const boost::intrusive_ptr<Clip> copy = a->Clone(true);
    EXPECT_NE(copy->GetUID(), a->GetUID());
    EXPECT_FALSE(track->FindClipByUID(copy->GetUID()));
    // The identifier must leave the first track's index with the clip, or the track would go on
    // handing out a clip that another container now holds.
    ASSERT_TRUE(track->RemoveClip(a));
    EXPECT_FALSE(track->FindClipByUID(a->GetUID()));
    ASSERT_TRUE(other->AddClip(a));
    EXPECT_EQ(other->FindClipByUID(a->GetUID()), a);
    // Taken out and put back, as undo does: the same clip, the same identifier.
    ASSERT_TRUE(other->RemoveClip(a));
    ASSERT_TRUE(track->AddClip(a));
    EXPECT_EQ(track->FindClipByUID(a->GetUID()), a);
    EXPECT_EQ(track->FindClipByUID(b->GetUID()), b);
}

TEST(ClipContainer, PositionsFollowEveryChangeOfTheOrder)
{
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    auto a = MakeClip(100, 200);
    auto b = MakeClip(300, 400);
    auto c = MakeClip(500, 600);
    EXPECT_FALSE(track->ClipAt(0));
    for (const auto& clip : {c, a, b})
        ASSERT_TRUE(track->AddClip(clip));
    // Collects clips by position until ClipAt returns null. The loop relies on null for the first
    // position past the end, and on there being no gaps before it.
    const auto order = [&] {
        std::vector<boost::intrusive_ptr<Clip>> clips;
        for (size_t i = 0; track->ClipAt(i); ++i)
            clips.push_back(track->ClipAt(i));
        return clips;
    };
    EXPECT_EQ(order(), (std::vector<boost::intrusive_ptr<Clip>>{a, b, c}));
    // c moves from 500 to 0, from the last position to the first, which shifts a and b up by one.
    // Positions remembered from before a move are no longer valid after it.
    c->SetStartTime(0);
    EXPECT_EQ(order(), (std::vector<boost::intrusive_ptr<Clip>>{c, a, b})) << "a move re-keys the positions";
    a->SetEndTime(250);
    EXPECT_EQ(order(), (std::vector<boost::intrusive_ptr<Clip>>{c, a, b}));
    ASSERT_TRUE(track->RemoveClip(a));
    EXPECT_EQ(order(), (std::vector<boost::intrusive_ptr<Clip>>{c, b}));
    // d shares its start with b, which is at 300, and ends much earlier (310 against 400). The end
    // has no say in the order, so d still goes behind b.
    auto d = MakeClip(300, 310);
    ASSERT_TRUE(track->AddClip(d));
    EXPECT_EQ(order(), (std::vector<boost::intrusive_ptr<Clip>>{c, b, d})) << "an equal start goes after";
    // The track holds three clips, so 3 is the first position past the end. The largest size_t is
    // tried as well, since a bounds check that adds one to the position would wrap round to 0 and
    // let it through.
    EXPECT_FALSE(track->ClipAt(3));
    EXPECT_FALSE(track->ClipAt(size_t(-1)));
}

TEST(ClipContainer, RangeQueriesCountOneSampleOfOverlap)
{
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    track->AddClip(MakeClip(1000, 2000));
    // Added second but first in order, as it starts at 0. A query that looked only at clips
    // starting near the asked range would miss it.
    track->AddClip(MakeClip(0, 100000)); // a long clip reaching over everything after it
    auto empty = AudioClipTrack::Create(Stereo(), u"E");
    empty->AddClip(MakeClip(1000, 2000));
    struct Case {
        int64_t start, length;
        bool emptyOnShortTrack;
    };
    // Ranges and clips both leave out their end. The range {999, 2} holds samples 999 and 1000,
    // and the clip's first sample is 1000, so they overlap; {0, 1000} stops at 999 and doesn't.
    const Case cases[] = {
        {0, 1000, true},      // ends where the clip starts
        {2000, 500, true},    // starts where the clip ends
        {999, 2, false},      // one sample in at the head
        {1999, 1, false},     // the last sample
        {500, 2000, false},   // covers the clip
        {1500, 0, true},      // an empty range holds nothing
        {1200, 10, false},    // inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(empty->HasEmptyRange(c.start, c.length), c.emptyOnShortTrack) << c.start << "+" << c.length;
        // The ranges in the table reach 2500 at the furthest, well inside the long clip's 0 to
        // 100000. Just the case with length 0 can be empty here.
        EXPECT_EQ(track->HasEmptyRange(c.start, c.length), c.length <= 0) << "the long clip covers " << c.start;
    }
    // At 50000 the short clip is long over, and the long one is found although it started 50000
    // samples earlier. At 1500 both clips are returned.
    EXPECT_EQ(track->GetClipsInRange(50000, 10).size(), 1u);
    EXPECT_EQ(track->GetClipsInRange(1500, 10).size(), 2u);
    EXPECT_TRUE(track->HasEmptyRange(100000, 5));

    // Both clips cover 1500 with a z-order of 0, so the tie goes to the one further on in the
    // order, the clip starting at 1000. Raising the long clip to 3 then beats that tie rule.
    auto top = track->GetClipAtTime(1500);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetStartTime(), 1000) << "equal z-orders: the later clip in order";
    (*track->ClipBegin())->SetZOrder(3);
    EXPECT_EQ(track->GetClipAtTime(1500), *track->ClipBegin());
    EXPECT_EQ(track->GetTopClipZOrder(), 3);
    EXPECT_FALSE(track->HasNonEmptyClip()) << "offline clips have no audio";

    // The top z-order follows a clip lowered, a clip taken out and one put back.
    const boost::intrusive_ptr<Clip> first = *track->ClipBegin();
    // Lowering the top clip forces a fresh look at the others: the maximum falls from 3 to 0, the
    // z-order of the short clip, and not to -2.
    first->SetZOrder(-2);
    EXPECT_EQ(track->GetTopClipZOrder(), 0) << "the others stay at 0";
    first->SetZOrder(7);
    EXPECT_EQ(track->GetTopClipZOrder(), 7);
    ASSERT_TRUE(track->RemoveClip(first));
    EXPECT_EQ(track->GetTopClipZOrder(), 0);
    // Changed while the clip is in no track, so the track can't have heard of it. The new value of
    // 9 has to be picked up when the clip is added.
    first->SetZOrder(9);
    ASSERT_TRUE(track->AddClip(first));
    EXPECT_EQ(track->GetTopClipZOrder(), 9);
}

// The content end is the latest end of any clip, also of a long clip that starts before clips
// that end earlier, as clips move, grow and go.
TEST(ClipContainer, ContentEndIsTheLatestEndOfAnyClip)
{
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    EXPECT_EQ(track->GetContentEnd(), 0) << "empty";
    // This clip ends at -100, yet the content end stays 0: the result doesn't go below the start
    // of the time line.
    auto early = MakeClip(-500, -100);
    track->AddClip(early);
    EXPECT_EQ(track->GetContentEnd(), 0) << "a clip before the time line's start";
    auto longClip = MakeClip(0, 50000);
    track->AddClip(longClip);
    // Twenty clips of 500 samples, one every 1000. The last starts at 1000 + 19 * 1000 = 20000 and
    // ends at 20500, the figure expected whenever the long clip isn't the one that ends last.
    for (int c = 0; c < 20; ++c)
        track->AddClip(MakeClip(1000 + c * 1000, 1500 + c * 1000));
    EXPECT_EQ(track->GetContentEnd(), 50000) << "the long clip ends after every later start";
    longClip->SetEndTime(10000);
    EXPECT_EQ(track->GetContentEnd(), 20500) << "shortened: the last short clip ends last";
    // Setting the start moves the whole clip and keeps its length. After the shortening it is
    // 10000 samples long, so a start of 30000 gives an end of 40000.
    longClip->SetStartTime(30000);
    EXPECT_EQ(track->GetContentEnd(), 40000) << "moved past the others";
    ASSERT_TRUE(track->RemoveClip(longClip));
    EXPECT_EQ(track->GetContentEnd(), 20500);
    auto empty = MakeClip(90000, 90000);
    track->AddClip(empty);
    EXPECT_EQ(track->GetContentEnd(), 90000) << "an empty clip ends where it starts";
}

TEST(ClipContainer, CountsEveryChangeOfItsClips)
{
    // Readers keep what they worked out from a container while its count stays the same.
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    auto other = AudioClipTrack::Create(Stereo(), u"U");
    auto a = MakeClip(0, 1000);
    auto b = MakeClip(600, 2000);
    auto away = MakeClip(0, 10);
    ASSERT_TRUE(other->AddClip(away));
    // The flag says whether the track's change count must differ after the step. Changes that
    // leave the track as it was must not count, or readers would redo their work for nothing.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool counted;
    };
    // The order matters: the repeated start of 100 is no change because an earlier step already
    // moved a there, and b's last move isn't counted because the step before took b off the track.
    // The two ends of the crossfade are set one by one, and each counts on the clip whose link
    // changes.
    const Step steps[] = {
        {"a comes", [&] { track->AddClip(a); }, true},
        {"b comes", [&] { track->AddClip(b); }, true},
        {"a moves", [&] { a->SetStartTime(100); }, true},
        {"b's tail is trimmed", [&] { b->SetEndTime(1900); }, true},
        {"a's fade-in", [&] { a->SetFadeInParams(hbe::FadeParams{0, 50, true, true, 0, 0.0f, true}); }, true},
        {"a's tail links to b", [&] { a->SetTailCrossfadeClip(b); }, true},
        {"b's head links to a", [&] { b->SetHeadCrossfadeClip(a); }, true},
        {"a start it already has", [&] { a->SetStartTime(100); }, false},
        {"a clip of another track", [&] { away->SetStartTime(500); }, false},
        {"b goes", [&] { track->RemoveClip(b); }, true},
        {"b, gone, moves", [&] { b->SetStartTime(5000); }, false},
    };
    uint64_t before = track->GetChangeCount();
    for (const Step& step : steps) {
        step.change();
        // Tests that the count differs, not by how much. One edit may raise it by more than one,
        // so readers should compare for equality with the value they kept.
        EXPECT_EQ(track->GetChangeCount() != before, step.counted) << step.what;
        before = track->GetChangeCount();
    }
}

TEST(AudioTrackGroup, VisibleAndRealIndexesSkipHiddenTracks)
{
    auto sequence = MakeSession();
    auto group = sequence->GetAudioTrackGroup();
    // The metronome (hidden) is at 0, the master last.
    ASSERT_EQ(group->GetNumTracks(), 2);
    EXPECT_EQ(group->GetMetronomeTrack()->GetIndex(), 0);
    EXPECT_FALSE(group->GetMetronomeTrack()->GetVisible());
    std::vector<boost::intrusive_ptr<AudioClipTrack>> tracks;
    // Position i + 1 puts each new track behind the metronome and the earlier ones, and ahead of
    // the master, so T1 to T4 get the real indexes 1 to 4 and the master moves on to 5.
    for (int i = 0; i < 4; ++i) {
        tracks.push_back(AudioClipTrack::Create(Stereo(), u"T" + std::u16string(1, char16_t('1' + i))));
        ASSERT_TRUE(sequence->InsertAudioClipTrack(tracks.back(), i + 1, true));
    }
    tracks[1]->SetVisible(false);
    // real: 0 metronome (hidden), 1 T1, 2 T2 (hidden), 3 T3, 4 T4, 5 master
    struct Case {
        int real, visible;
    };
    // A hidden track has no visible index and gives -1, as do indexes outside the group. For T3 at
    // real index 3, the metronome and T2 before it are hidden and T1 is visible, so its visible
    // index is 1.
    const Case cases[] = {{0, -1}, {1, 0}, {2, -1}, {3, 1}, {4, 2}, {5, 3}, {6, -1}, {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(group->RealIndexToVisibleIndex(c.real), c.visible) << "real " << c.real;
    // The way back differs at the end: visible index 4, one past the last visible track, maps to
    // 6, one past the last real one, so it can serve as an end position. Index 5 and -1 have no
    // counterpart and give -1.
    const Case back[] = {{1, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {-1, 5}, {-1, -1}};
    for (const Case& c : back)
        EXPECT_EQ(group->VisibleIndexToRealIndex(c.visible), c.real) << "visible " << c.visible;
    EXPECT_EQ(group->GetNumVisibleTracks(), 4);
    EXPECT_EQ(group->GetTrackAtVisibleIndex(1), tracks[2]);
    EXPECT_EQ(sequence->GetVisibleTrackIndex(tracks[3]), 2);
    EXPECT_EQ(sequence->GetVisibleTrackIndex(tracks[1]), -1);
    // Visible indexes are worked out from the present state: once the metronome shows, T1 goes
    // from visible index 0 to 1 while its real index stays 1.
    group->GetMetronomeTrack()->SetVisible(true);
    EXPECT_EQ(group->RealIndexToVisibleIndex(1), 1);
    // Hidden tracks still count here: T2 is one of the four.
    EXPECT_EQ(group->GetNumAudioClipTracks(), 4);
    EXPECT_EQ(*group->AudioClipTrackBegin(), tracks[0]);
}

// The buses in group order, never the master (a bus too) nor a clip track, through insertions,
// moves and removals.
TEST(AudioTrackGroup, ListsItsBusesInGroupOrderWithoutTheMaster)
{
    auto sequence = MakeSession();
    auto group = sequence->GetAudioTrackGroup();
    using Buses = std::vector<boost::intrusive_ptr<BusTrack>>;
    // Asks the group for its range afresh on each call, so no iterator is kept across an
    // insertion, a move or a removal.
    const auto buses = [&] { return Buses(group->BusTrackBegin(), group->BusTrackEnd()); };
    EXPECT_EQ(group->GetNumBusTracks(), 0);
    EXPECT_TRUE(buses().empty());
    auto a = BusTrack::Create(Stereo(), u"A");
    auto b = BusTrack::Create(Stereo(), u"B");
    auto t1 = AudioClipTrack::Create(Stereo(), u"T1");
    ASSERT_TRUE(sequence->InsertBusTrack(a, 99, true));
    ASSERT_TRUE(sequence->InsertAudioClipTrack(t1, 1, true));
    // B takes index 1 and pushes T1 along, giving metronome, B, T1, A, master. The buses are then
    // listed as B, A although A was inserted first.
    ASSERT_TRUE(sequence->InsertBusTrack(b, 1, true));
    EXPECT_EQ(buses(), (Buses{b, a}));
    EXPECT_EQ(group->GetNumBusTracks(), 2);
    // With five tracks this is index 3, the last place before the master, so the order becomes
    // metronome, T1, A, B, master.
    ASSERT_TRUE(sequence->MoveAudioTrack(b, group->GetNumTracks() - 2));
    EXPECT_EQ(buses(), (Buses{a, b}));
    ASSERT_TRUE(sequence->RemoveAudioTrack(a->GetIndex()));
    EXPECT_EQ(buses(), (Buses{b}));
    EXPECT_EQ(group->GetNumAudioClipTracks(), 1);
}

TEST(MultitrackSequence, TrackIdsAreUniqueAndRoutingNeverLoops)
{
    auto sequence = MakeSession();
    auto group = sequence->GetAudioTrackGroup();
    auto master = group->GetMasterTrack();
    auto t1 = AudioClipTrack::Create(Stereo(), u"T1");
    auto bus = BusTrack::Create(Stereo(), u"Bus A");
    auto bus2 = BusTrack::Create(Stereo(), u"Bus B");
    ASSERT_TRUE(sequence->InsertAudioClipTrack(t1, 1, true));
    ASSERT_TRUE(sequence->InsertBusTrack(bus, 99, true)); // past the end: above the master
    ASSERT_TRUE(sequence->InsertBusTrack(bus2, 99, true));
    EXPECT_EQ(master->GetIndex(), group->GetNumTracks() - 1);
    EXPECT_EQ(t1->GetOutputTrackID(), master->GetID()) << "a new track feeds the master";
    EXPECT_NE(t1->GetID(), bus->GetID());

    // Builds the chain T1 to Bus A to Bus B. Sending Bus B back to Bus A would then close a
    // circle, so that assignment is refused, whether it is made as an output or as a send.
    EXPECT_TRUE(sequence->AssignAudioOutput(t1, bus->GetID(), true, true));
    EXPECT_TRUE(sequence->AssignAudioOutput(bus, bus2->GetID(), true, true));
    EXPECT_FALSE(sequence->AssignAudioOutput(bus2, bus->GetID(), true, true)) << "a loop";
    EXPECT_FALSE(sequence->AssignAudioOutput(bus, t1->GetID(), true, true)) << "clip tracks receive nothing";
    EXPECT_FALSE(sequence->AssignAudioSend(bus2, 0, t1->GetID(), -1));
    EXPECT_FALSE(sequence->AssignAudioSend(bus2, 0, bus->GetID(), -1)) << "a loop through a send";
    // T1 already reaches Bus B by way of Bus A. A second path to the same bus isn't a loop, so the
    // send is accepted, and its side-chain slot is stored with it.
    EXPECT_TRUE(sequence->AssignAudioSend(t1, 3, bus2->GetID(), 2));
    ASSERT_TRUE(t1->GetAudioSendComp(3));
    EXPECT_EQ(t1->GetAudioSendComp(3)->GetSideChainSlot(), 2);
    // The path is followed over several tracks: T1 feeds Bus A, that feeds Bus B, and that feeds
    // the master. The relation has a direction, so the reverse question gives false.
    EXPECT_TRUE(group->IsUpStream(t1, master));
    EXPECT_TRUE(group->IsUpStream(t1, bus2));
    EXPECT_FALSE(group->IsUpStream(master, t1));

    // Duplicate ids, as a damaged file may give, are mended; the first keeps its id.
    const int32_t id = t1->GetID();
    // SetID itself takes an id that is already in use. Uniqueness is restored by the separate call
    // that follows, which returns true when it changed something and false once there is nothing
    // left to mend.
    bus2->SetID(id);
    EXPECT_TRUE(sequence->FixDuplicateTrackIDs());
    EXPECT_EQ(t1->GetID(), id);
    EXPECT_NE(bus2->GetID(), id);
    EXPECT_FALSE(sequence->FixDuplicateTrackIDs());

    // A duplicate inserted without keeping its id gets a new one; its removal reroutes what fed it.
    auto copy = bus->Clone();
    EXPECT_EQ(copy->GetID(), bus->GetID());
    // The clone carries the original's id until it is inserted; the false passed here tells the
    // sequence not to keep it. Routing goes by id, so two buses sharing one would leave a
    // destination ambiguous.
    ASSERT_TRUE(sequence->InsertBusTrack(copy, 2, false));
    EXPECT_NE(copy->GetID(), bus->GetID());
    // T1 still named this bus as its output. The removal sends T1 to the master, so no output id
    // is left pointing at a track that has gone.
    EXPECT_TRUE(sequence->RemoveAudioTrack(bus->GetIndex()));
    EXPECT_EQ(t1->GetOutputTrackID(), master->GetID());
    EXPECT_FALSE(sequence->RemoveAudioTrack(master->GetIndex())) << "the master stays";
    EXPECT_FALSE(sequence->RemoveAudioClipTrack(copy->GetIndex())) << "not a clip track";
}

// The group finds a track by its id, and knows its highest id, through every way an id changes:
// a track given a new id, two tracks sharing one, a removal, the mending of duplicates.
TEST(AudioTrackGroup, FindsTracksByIdThroughIdChangesDuplicatesAndRemovals)
{
    auto sequence = MakeSession();
    auto group = sequence->GetAudioTrackGroup();
    auto t1 = AudioClipTrack::Create(Stereo(), u"T1");
    auto t2 = AudioClipTrack::Create(Stereo(), u"T2");
    ASSERT_TRUE(sequence->InsertAudioClipTrack(t1, 0, true));
    ASSERT_TRUE(sequence->InsertAudioClipTrack(t2, 1, true));
    EXPECT_EQ(group->GetTrackFromID(t1->GetID()), t1);
    EXPECT_EQ(group->GetTrackFromID(t2->GetID()), t2);

    const int32_t old = t2->GetID();
    t2->SetID(500);
    EXPECT_EQ(group->GetTrackFromID(500), t2);
    EXPECT_EQ(group->GetTrackFromID(old), nullptr);
    // The next id is the highest one in the group plus one, so raising a track to 500 gives 501.
    EXPECT_EQ(sequence->GetNextAudioTrackID(), 501u);

    // Two tracks of one id: the first in order is the one found, and the other is found again
    // once the first has gone.
    t1->SetID(500);
    EXPECT_EQ(group->GetTrackFromID(500), t1);
    ASSERT_TRUE(sequence->RemoveAudioClipTrack(t1->GetIndex()));
    EXPECT_EQ(group->GetTrackFromID(500), t2);
    t1->SetID(900); // outside the group: nothing of the group changes
    EXPECT_EQ(group->GetTrackFromID(900), nullptr);
    EXPECT_EQ(sequence->GetNextAudioTrackID(), 501u);

    // A track inserted with an id the group has gets a new one above every id.
    t1->SetID(500);
    // Passing true asks to keep the id, but t2 already has 500. Uniqueness wins over the request,
    // and t1 gets 501, one above the highest.
    ASSERT_TRUE(sequence->InsertAudioClipTrack(t1, 0, true));
    EXPECT_EQ(t1->GetID(), 501);
    EXPECT_EQ(group->GetTrackFromID(501), t1);

    // Mended duplicates are found by their new ids.
    t1->SetID(500);
    ASSERT_TRUE(sequence->FixDuplicateTrackIDs());
    EXPECT_EQ(group->GetTrackFromID(500), t1);
    EXPECT_EQ(group->GetTrackFromID(t2->GetID()), t2);
    EXPECT_NE(t2->GetID(), 500);

    // Both tracks have to go before the next id can fall: t1 holds 500, and t2 got another id when
    // the duplicates were mended. What remains then sets the highest id.
    ASSERT_TRUE(sequence->RemoveAudioClipTrack(t2->GetIndex()));
    ASSERT_TRUE(sequence->RemoveAudioClipTrack(t1->GetIndex()));
    EXPECT_EQ(group->GetTrackFromID(500), nullptr);
    EXPECT_LT(sequence->GetNextAudioTrackID(), 500u) << "the highest id went with its track";
}

TEST(AudioTrack, SoloSilencesWhatNeitherFeedsNorIsFedByASoloedTrack)
{
    auto sequence = MakeSession();
    auto group = sequence->GetAudioTrackGroup();
    auto a = AudioClipTrack::Create(Stereo(), u"A");
    auto b = AudioClipTrack::Create(Stereo(), u"B");
    auto c = AudioClipTrack::Create(Stereo(), u"C");
    auto bus = BusTrack::Create(Stereo(), u"Bus");
    // The braced list needs one element type, so the clip tracks are held as AudioTrack and cast
    // back for the insertion. The static cast is right because the three were created as clip
    // tracks.
    for (auto t : {boost::intrusive_ptr<hbe::AudioTrack>(a), boost::intrusive_ptr<hbe::AudioTrack>(b),
                   boost::intrusive_ptr<hbe::AudioTrack>(c)})
        sequence->InsertAudioClipTrack(boost::static_pointer_cast<AudioClipTrack>(t), 99, true);
    sequence->InsertBusTrack(bus, 99, true);
    // Track a now feeds the bus, while b and c keep feeding the master. That difference decides
    // who stays audible when the bus is soloed.
    sequence->AssignAudioOutput(a, bus->GetID(), true, true);

    std::vector<std::pair<bool, hbe::AudioTrack*>> solos;
    b->GetSoloStateChangedSignal().connect([&](bool on, hbe::AudioTrack* t) { solos.emplace_back(on, t); });
    EXPECT_FALSE(a->IsMuting());
    bus->SetSolo(true);
    EXPECT_FALSE(a->IsMuting()) << "feeds the soloed bus";
    EXPECT_TRUE(b->IsMuting());
    EXPECT_FALSE(group->GetMasterTrack()->IsMuting()) << "fed by the soloed bus";
    c->SetSoloSafe(true);
    EXPECT_FALSE(c->IsMuting()) << "solo safe";
    // Soloing b in exclusive mode clears the bus's solo. Track a was audible just because it fed
    // the soloed bus, so it falls silent at the same time.
    group->SetTrackSolo(b, true, true, false);
    EXPECT_FALSE(bus->IsSolo()) << "exclusive";
    EXPECT_TRUE(a->IsMuting());
    EXPECT_FALSE(b->IsMuting());
    // The signal belongs to b's own solo switch. Soloing the bus silenced b earlier without firing
    // it, so one event is all there is.
    ASSERT_EQ(solos.size(), 1u);
    EXPECT_TRUE(solos[0].first);
    b->SetSolo(false);
    b->SetMute(true);
    EXPECT_TRUE(b->IsMuting());
    EXPECT_FALSE(a->IsMuting());
    // No track is soloed any more and a isn't muted, so neither switch would silence it. SetMuting
    // forces the silence from outside, and IsMuting has to report it.
    a->SetMuting(true);
    EXPECT_TRUE(a->IsMuting()) << "silenced whatever its switches";
}

// Writes each signal of a sequence into one list as text, so a test can compare what fired, how
// often and in what order. The handlers capture this, so a Recorder has to stay at the address
// where it was built while it is connected.
struct Recorder {
    std::vector<std::string> events;
    // Scoped connections disconnect when they are destroyed, which ends the handlers' use of this
    // together with the Recorder.
    std::vector<boost::signals2::scoped_connection> connections;

    explicit Recorder(MultitrackSequence& s)
    {
        // Connected first but in group 1. Boost.Signals2 calls lower groups first, so the handler
        // of group 0 connected next must log ahead of this one; the log shows whether the groups
        // are respected.
        connections.emplace_back(s.GetClipsMovedSignal().connect(
            1, [this](const MultitrackSequence::ClipMoveList& moves) { events.push_back("moved:" + std::to_string(moves.size())); }));
        connections.emplace_back(s.GetClipsMovedSignal().connect(
            0, [this](const MultitrackSequence::ClipMoveList&) { events.push_back("moved-first"); }));
        connections.emplace_back(s.GetAudioSourceSequenceClipAddedSignal().connect(
            [this](auto, auto) { events.push_back("added"); }));
        connections.emplace_back(s.GetClipRemovedSignal().connect([this](auto) { events.push_back("removed"); }));
        connections.emplace_back(s.GetAudioSourceSequenceClipRemovedSignal().connect(
            [this](auto clip, auto track) {
                // Also looks at the track at the moment the signal fires: the text gets a suffix
                // if the clip can still be found there, so a signal sent before the actual removal
                // would make the comparison fail.
                events.push_back("removed-from:" + zvcore::UTF16to8(track ? track->GetName() : u"") +
                                 (clip && !track->FindClip(clip) ? "" : " (still on it)"));
            }));
        connections.emplace_back(s.GetAudioClipTrackAddedSignal().connect([this](auto) { events.push_back("track"); }));
        connections.emplace_back(s.GetAudioTrackRemovedSignal().connect([this](auto) { events.push_back("track-removed"); }));
        connections.emplace_back(s.GetDurationChangedSignal().connect(
            [this](int64_t a, int64_t b) { events.push_back("duration:" + std::to_string(a) + ">" + std::to_string(b)); }));
        connections.emplace_back(s.GetAudioOutputAssignedSignal().connect([this](auto, int) { events.push_back("output"); }));
    }
    // Hands over the log and leaves it empty, so each comparison covers just the events since the
    // previous one.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
};

TEST(MultitrackSequence, EachEditFiresItsSignalOnceInGroupOrder)
{
    auto sequence = MakeSession();
    Recorder recorder(*sequence);
    auto t1 = AudioClipTrack::Create(Stereo(), u"T1");
    auto t2 = AudioClipTrack::Create(Stereo(), u"T2");
    sequence->InsertAudioClipTrack(t1, 1, true);
    sequence->InsertAudioClipTrack(t2, 2, true);
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"track", "track"}));

    auto a = MakeClip(0, 1000);
    auto b = MakeClip(2000, 3000);
    // The two calls differ in their last argument. With true the duration is reported, from 0 to
    // 1000 and ahead of the added event; with false b reaches 3000 and no duration event appears.
    sequence->AddAudioSourceSequenceClip(a, t1, true, true);
    sequence->AddAudioSourceSequenceClip(b, t1, true, false);
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"duration:0>1000", "added", "added"}));

    int changed = 0;
    boost::signals2::scoped_connection c = a->GetClipChangedSignal().connect([&](auto) { ++changed; });
    // A new record starts with the old and new values both equal to the clip's present ones, so a
    // test sets the fields that should change. mb gets no new track and therefore stays on t1.
    boost::intrusive_ptr<ClipMove> ma = new ClipMove(a, t1);
    boost::intrusive_ptr<ClipMove> mb = new ClipMove(b, t1);
    ma->newTrack = t2;
    ma->newStartTime = 5000;
    ma->newEndTime = 6000;
    mb->newStartTime = 100;
    mb->newEndTime = 1100;
    EXPECT_TRUE(sequence->MoveClips({ma, mb}));
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"moved-first", "moved:2"}));
    // The track, the start and the end of a all changed, but listeners of the clip hear of it
    // once, as they do for the list of moves as a whole.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(sequence->TrackForClip(a), t2);
    EXPECT_EQ(sequence->TrackForClip(b), t1);
    EXPECT_EQ(a->GetStartTime(), 5000);
    EXPECT_EQ(sequence->GetContentDuration(), 6000);

    // A new track feeds the master from the start, so this assigns the output it already has; the
    // output event still fires. The removal that fails two lines on adds nothing to the log.
    EXPECT_TRUE(sequence->AssignAudioOutput(t2, sequence->GetAudioTrackGroup()->GetMasterTrack()->GetID(), true, true));
    EXPECT_TRUE(sequence->RemoveAudioSourceSequenceClip(a, t2));
    EXPECT_FALSE(sequence->RemoveAudioSourceSequenceClip(a, t2));
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"output", "removed", "removed-from:T2"}));
    EXPECT_FALSE(sequence->TrackForClip(a)) << "off its track";
    EXPECT_FALSE(sequence->MoveClips({ma})) << "a clip not in the sequence is skipped";
    EXPECT_TRUE(recorder.Take().empty());

    // A track taken out keeps its clips, which belong to no sequence while it is out.
    EXPECT_TRUE(sequence->RemoveAudioClipTrack(t1->GetIndex()));
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"track-removed"}));
    EXPECT_FALSE(sequence->TrackForClip(b));
    EXPECT_TRUE(t1->FindClip(b));
    EXPECT_TRUE(sequence->InsertAudioClipTrack(t1, 1, true));
    EXPECT_EQ(sequence->TrackForClip(b), t1);
}

// The undo records of a move, a trim and a slip, as the editor's actions build them: a copy with
// the old and new values of some pairs exchanged.
boost::intrusive_ptr<ClipMove> UndoOf(const ClipMove& move, bool track, bool times, bool inPoint)
{
    boost::intrusive_ptr<ClipMove> undo = new ClipMove(move);
    if (track)
        std::swap(undo->oldTrack, undo->newTrack);
    if (times) {
        std::swap(undo->oldStartTime, undo->newStartTime);
        std::swap(undo->oldEndTime, undo->newEndTime);
    }
    if (inPoint)
        std::swap(undo->oldContentInPoint, undo->newContentInPoint);
    return undo;
}

TEST(MultitrackSequence, MoveTrimAndSlipComeBackThroughTheirUndoRecords)
{
    auto sequence = MakeSession();
    auto t1 = AudioClipTrack::Create(Stereo(), u"T1");
    auto t2 = AudioClipTrack::Create(Stereo(), u"T2");
    sequence->InsertAudioClipTrack(t1, 1, true);
    sequence->InsertAudioClipTrack(t2, 2, true);
    auto clip = MakeClip(1000, 2000, 50);
    auto partner = MakeClip(0, 1200);
    sequence->AddAudioSourceSequenceClip(clip, t1, true, false);
    sequence->AddAudioSourceSequenceClip(partner, t1, true, false);
    hbe::FadeParams fade;
    fade.endOffset = 200;
    fade.fadeIn = true;
    clip->SetFadeInParams(fade);
    clip->SetHeadCrossfadeClip(partner);

    // A drag of two steps: the previous values follow the steps, the old ones stay.
    boost::intrusive_ptr<ClipMove> move = new ClipMove(clip, t1);
    EXPECT_EQ(move->oldFadeIn, fade);
    EXPECT_EQ(move->newHeadCrossfadeClip, partner);
    // The clip isn't touched during the drag, so both steps count from its start of 1000. The
    // first gives a new start of 1300; the second keeps that 1300 as the previous value and sets
    // 1700.
    for (int64_t step : {300, 700}) {
        move->previousStartTime = move->newStartTime;
        move->previousEndTime = move->newEndTime;
        move->newStartTime = clip->GetStartTime() + step;
        move->newEndTime = clip->GetEndTime() + step;
    }
    move->newTrack = t2;
    move->newFadeIn = {}; // fades belong to the fade actions: the sequence leaves them
    move->newHeadCrossfadeClip = nullptr;
    EXPECT_TRUE(move->IsChanged());
    EXPECT_EQ(move->previousStartTime, 1300);
    sequence->MoveClips({move});
    EXPECT_EQ(clip->GetStartTime(), 1700);
    EXPECT_EQ(sequence->TrackForClip(clip), t2);
    EXPECT_EQ(clip->GetFadeInParams(), fade);
    EXPECT_EQ(clip->GetHeadCrossfadeClip(), partner);
    sequence->MoveClips({UndoOf(*move, true, true, false)});
    EXPECT_EQ(sequence->TrackForClip(clip), t1);
    EXPECT_EQ(clip->GetStartTime(), 1000);
    EXPECT_EQ(clip->GetEndTime(), 2000);

    // Built after the undo, so its old values are again 1000 and 50. Cutting 200 samples off the
    // head moves the in-point by the same 200, to 250, which keeps the remaining audio in its
    // place on the time line.
    boost::intrusive_ptr<ClipMove> trim = new ClipMove(clip, t1);
    trim->newStartTime = 1200;
    trim->newContentInPoint = 250;
    sequence->TrimClips({trim});
    EXPECT_EQ(clip->GetStartTime(), 1200);
    EXPECT_EQ(clip->GetContentInPoint(), 250);
    EXPECT_EQ(clip->GetEndTime(), 2000);
    sequence->TrimClips({UndoOf(*trim, false, true, true)});
    EXPECT_EQ(clip->GetStartTime(), 1000);
    EXPECT_EQ(clip->GetContentInPoint(), 50);

    boost::intrusive_ptr<ClipMove> slip = new ClipMove(clip, t1);
    slip->newContentInPoint = 400;
    slip->newStartTime = 0; // a slip takes the in-point only
    sequence->SlipClips({slip});
    EXPECT_EQ(clip->GetContentInPoint(), 400);
    EXPECT_EQ(clip->GetStartTime(), 1000);
    // The record still carries the new start of 0, as just the in-point pair is swapped. That does
    // no harm, because a slip doesn't apply the times.
    sequence->SlipClips({UndoOf(*slip, false, false, true)});
    EXPECT_EQ(clip->GetContentInPoint(), 50);
    EXPECT_EQ(clip->GetFadeInParams(), fade);

    // Puts the previous values back to the source ones, so the 1300 left over from the drag
    // becomes 1000 and the previous destination is t1 again.
    move->ResetSourceParams();
    EXPECT_EQ(move->previousStartTime, 1000);
    EXPECT_EQ(move->previousDestinationTrack, t1);
}

TEST(AudioClip, CrossfadeLinksDoNotKeepTheirPartnerAlive)
{
    auto a = MakeClip(0, 100);
    boost::intrusive_ptr<hbe::AudioClip> b = MakeClip(50, 200);
    a->SetTailCrossfadeClip(b);
    b->SetHeadCrossfadeClip(a);
    // Read after both links are set. The exact number isn't asserted, so the test doesn't depend
    // on how the link is built; what counts is that dropping b next lets the clip go.
    const int32_t refs = b->RefCount();
    EXPECT_EQ(a->GetTailCrossfadeClip(), b);
    b.reset(); // the last owner lets go: a's link empties instead of dangling
    EXPECT_GT(refs, 0);
    EXPECT_FALSE(a->GetTailCrossfadeClip());
}

TEST(MultitrackSequence, ClonesKeepIdsRoutingSelectionAndSilence)
{
    auto sequence = MakeSession();
    auto group = sequence->GetAudioTrackGroup();
    auto t1 = AudioClipTrack::Create(Stereo(), u"T1");
    auto t2 = AudioClipTrack::Create(Stereo(), u"T2");
    auto bus = BusTrack::Create(Stereo(), u"Bus");
    sequence->InsertAudioClipTrack(t1, 99, true);
    sequence->InsertAudioClipTrack(t2, 99, true);
    sequence->InsertBusTrack(bus, 99, true);
    sequence->AssignAudioOutput(t1, bus->GetID(), true, true);
    auto a = MakeClip(0, 1000);
    auto b = MakeClip(2000, 3000);
    auto c = MakeClip(0, 500);
    sequence->AddAudioSourceSequenceClip(a, t1, true, false);
    sequence->AddAudioSourceSequenceClip(b, t1, true, false);
    sequence->AddAudioSourceSequenceClip(c, t2, true, false);
    b->Select(true);
    t2->SetMute(true);

    // Copies the bus together with the tracks that feed it. Ids stay the same in the copy, so a
    // track of the source can be looked up there by its own id.
    auto busMix = sequence->CloneForBusMixdown(bus);
    ASSERT_TRUE(busMix);
    auto copyGroup = busMix->GetAudioTrackGroup();
    // The lookup returns the general track type; the dynamic cast gives null if the copied track
    // isn't a clip track, which the next assertion catches.
    auto t1Copy = boost::dynamic_pointer_cast<AudioClipTrack>(copyGroup->GetAudioTrackFromID(t1->GetID()));
    ASSERT_TRUE(t1Copy);
    EXPECT_FALSE(copyGroup->GetAudioTrackFromID(t2->GetID())) << "does not feed the bus";
    EXPECT_EQ(t1Copy->GetOutputTrackID(), bus->GetID());
    EXPECT_EQ(copyGroup->GetAudioTrackFromID(bus->GetID())->GetOutputTrackID(), copyGroup->GetMasterTrack()->GetID());
    ASSERT_EQ(t1Copy->Count(), 2u);
    // The clips come in order of start, a and then b. Just b was selected, so the pair shows that
    // the selection is copied clip by clip.
    EXPECT_FALSE((*t1Copy->ClipBegin())->IsSelected());
    EXPECT_TRUE((*std::next(t1Copy->ClipBegin()))->IsSelected());
    EXPECT_NE(*t1Copy->ClipBegin(), ClipPtr(a)) << "a deep copy";

    auto trackMix = sequence->CloneForClipTrackMixdown(t2);
    ASSERT_TRUE(trackMix);
    auto t2Copy = trackMix->GetAudioTrackGroup()->GetAudioTrackFromID(t2->GetID());
    ASSERT_TRUE(t2Copy);
    EXPECT_TRUE(t2Copy->IsMuting()) << "silent as at clone time";
    // The copy took over the silence as a fixed state, so unmuting the source track afterwards
    // must not make the copy audible.
    t2->SetMute(false);
    EXPECT_TRUE(t2Copy->IsMuting());

    // Clips from two tracks are given. On T1 that leaves b, which starts at 2000, and drops a,
    // although both sit on the same track.
    auto clipsMix = sequence->CloneForClipsMixdown({b, c});
    auto clipsGroup = clipsMix->GetAudioTrackGroup();
    auto t1Clips = boost::dynamic_pointer_cast<AudioClipTrack>(clipsGroup->GetAudioTrackFromID(t1->GetID()));
    ASSERT_TRUE(t1Clips);
    ASSERT_EQ(t1Clips->Count(), 1u) << "only the listed clips";
    EXPECT_EQ((*t1Clips->ClipBegin())->GetStartTime(), 2000);
    EXPECT_TRUE(clipsGroup->GetAudioTrackFromID(bus->GetID())) << "and the bus they feed";

    // Unlike the mixdown of clips, a merge leaves the bus out and connects the track straight to
    // the master.
    auto merge = sequence->CloneForClipsMerge({a});
    auto t1Merge = merge->GetAudioTrackGroup()->GetAudioTrackFromID(t1->GetID());
    ASSERT_TRUE(t1Merge);
    EXPECT_EQ(t1Merge->GetOutputTrackID(), merge->GetAudioTrackGroup()->GetMasterTrack()->GetID());
    EXPECT_FALSE(merge->GetAudioTrackGroup()->GetAudioTrackFromID(bus->GetID()));

    // Editing a copy leaves the source alone.
    (*t1Copy->ClipBegin())->SetStartTime(9000);
    t1Copy->SetName(u"Changed");
    EXPECT_EQ(a->GetStartTime(), 0);
    EXPECT_EQ(t1->GetName(), u"T1");
    EXPECT_EQ(group->GetNumAudioClipTracks(), 2);
}

TEST(MetronomeTrack, DefaultPatternAccentsTheFirstBeat)
{
    hbe::MetronomePatternData pattern;
    // The tempo comes from the pattern passed in, while the beats are built from the first
    // argument. The 90 has to come through unchanged.
    pattern.tempo = 90.0;
    auto three = hbe::MetronomeUtils::GetDefaultPatternForTempo(3, 4, pattern);
    EXPECT_EQ(three.beats, (std::vector<hbe::MetronomeBeatType>{hbe::kMetronomeBeatType_Accent,
                                                                 hbe::kMetronomeBeatType_Normal,
                                                                 hbe::kMetronomeBeatType_Normal}));
    EXPECT_EQ(three.tempo, 90.0);
    // The number of beats is held between 1 and 64: 0 gives one beat and 100000 gives 64, so the
    // pattern is neither empty nor of unbounded size.
    EXPECT_EQ(hbe::MetronomeUtils::GetDefaultPatternForTempo(0, 0, pattern).beats.size(), 1u);
    EXPECT_EQ(hbe::MetronomeUtils::GetDefaultPatternForTempo(100000, 4, pattern).beats.size(), 64u);
    auto comp = hbe::MetronomeComp::Create();
    // An enum can be cast from a number that none of its names has. The setter falls back to the
    // default sound for 77, so readers of the type get a named value.
    comp->SetMetronomeSoundType(hbe::MetronomeSoundType(77));
    EXPECT_EQ(comp->GetMetronomeSoundType(), hbe::kMetronomeSoundType_Default);
}

} // namespace
