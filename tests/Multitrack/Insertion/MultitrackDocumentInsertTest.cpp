// What the insertion of media into a session relies on: the documents that can become clips and
// their order, where a waveform document lands, the broadcast-wave time, the video reference clip,
// the snapshot of old clips (whole, and around new clips), posting one document's insertion and
// the rows of channel groups.

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/WaveAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "EditorTestSupport.h"
#include "InsertTestSupport.h"
#include "MultitrackDocumentTestAccess.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Insertion/private/InsertionMath.h"
#include "Undo/MultiUndoer.h"
#include "hbe/ClipMove.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "hbe/XmpMetadata.h"
#include "zvundo/MultiAction.h"

namespace {

using namespace inserttest;
using namespace sessiontest;

/// The video document and the waveform document of its audio, as one request of a video file
/// opens them.
struct VideoPair {
    // OpenVideo files the opened documents by type alone: the video goes here and whatever else
    // was opened goes to audio, so the order in which Open returns them does not matter.
    DocumentPtr video;
    DocumentPtr audio;
};

// Shared steps for the session tests. A helper's fatal assertion leaves only the helper, so a test
// that needs the inserted video checks GetReferenceVideoClip itself before going on.
class SessionInsert : public InsertTest {
protected:
    VideoPair OpenVideo(const std::string& name)
    {
        // Both handles start null, and the expectation before the return reports one that stayed
        // null. That expectation is not fatal, so the pair is returned even when it is incomplete.
        VideoPair pair;
        for (const DocumentPtr& document : Open({Touch(name)}))
            (document->GetType() == app::kVideoDocumentID ? pair.video : pair.audio) = document;
        EXPECT_TRUE(pair.video && pair.audio);
        return pair;
    }
    /// Posts the document's video reference clip at `time`.
    static void InsertVideo(const SessionPtr& session, const DocumentPtr& video, int64_t time)
    {
        // The action is only created here and nothing changes until the session's undoer takes it.
        // The null check comes first because CreateInsertVideoAction returns null for a document
        // that has no video.
        const boost::intrusive_ptr<zvundo::Action> action = session->CreateInsertVideoAction(video, time);
        ASSERT_TRUE(action);
        ASSERT_TRUE(session->GetUndoer()->PostAction(action));
    }
};

// One output list serves all the calls and each is compared with the full expected list, so the
// calls must replace what the previous one left there. The order of the input counts: in the first
// call the wave document comes first and still ends up behind the video and its audio.
TEST_F(SessionInsert, InsertableDocumentsPutOneVideoFirstWithItsLinkedAudio)
{
    InstallVideoPlugIn();
    const SessionPtr session = Session();
    const DocumentPtr a = OpenWave(Wav("a.wav", 2, 48000, 4800));
    const VideoPair v = OpenVideo("v.fmov");
    const VideoPair w = OpenVideo("w.fmov");
    // A second open session, passed in next to the null entry: both must be dropped from the
    // result without an error.
    const SessionPtr other = Session(0, u"Other.hvsx");
    DocumentList insertable;

    // [A, V, L] with L V's linked audio; the session itself is never offered as a clip.
    session->GetInsertableDocuments({a, nullptr, v.video, v.audio, other}, insertable);
    EXPECT_EQ(insertable, (DocumentList{v.video, v.audio, a}));
    // Linked audio not offered: not added.
    session->GetInsertableDocuments({a, v.video}, insertable);
    EXPECT_EQ(insertable, (DocumentList{v.video, a}));
    // Two videos: the first is the reference, the second stays among the others.
    session->GetInsertableDocuments({v.video, w.video}, insertable);
    EXPECT_EQ(insertable, (DocumentList{v.video, w.video}));

    // With a reference video both are among the others, in order.
    InsertVideo(session, v.video, 0);
    // From here on the session has its reference clip, which switches off the reordering: the
    // video and its audio are no longer moved to the front.
    ASSERT_TRUE(session->GetReferenceVideoClip());
    session->GetInsertableDocuments({a, w.video, v.video}, insertable);
    EXPECT_EQ(insertable, (DocumentList{a, w.video, v.video}));
}

// Covers the refusals, the length in samples and the undo of the video reference clip. The two
// refused calls come first and return no action, so the later undo has only the real insertion to
// take back.
TEST_F(SessionInsert, TheVideoReferenceClipLastsItsFramesAtTheSessionsRate)
{
    InstallVideoPlugIn();
    const SessionPtr session = Session();
    const VideoPair v = OpenVideo("v.fmov");
    EXPECT_FALSE(session->CreateInsertVideoAction(nullptr, 0));
    EXPECT_FALSE(session->CreateInsertVideoAction(v.audio, 0)) << "a waveform document is no video";
    InsertVideo(session, v.video, 1000);
    const boost::intrusive_ptr<hbe::VideoClip> clip = session->GetReferenceVideoClip();
    ASSERT_TRUE(clip);
    // 300 frames at 30000/1001 frames a second, exactly: 300 × 1001 / 30000 s × 48000.
    EXPECT_EQ(clip->GetStartTime(), 1000);
    // The length has to use the exact fraction. Counting the 300 frames at a plain 30 a second
    // would give 480000 samples, 480 fewer than expected here. The start is added on top, so the
    // end is 481480.
    EXPECT_EQ(clip->GetEndTime(), 1000 + 480480);
    EXPECT_EQ(clip->GetHue(), -1.0);
    EXPECT_EQ(clip->GetName(), u"Movie");
    EXPECT_EQ(session->GetMultitrackSequence()->GetVideoTrackGroup()->GetVideoClipTrack(0)->GetName(),
              u"Video Reference");
    // The insertion is a single undo entry, so one step back must leave the session without a
    // reference clip.
    session->GetUndoer()->Undo();
    EXPECT_FALSE(session->GetReferenceVideoClip());
}

// One row of the placement table, filled by position, so the order of the fields must match the
// initialisers below. The inputs count samples at the file's rate, the expected start and length
// samples at the session's rate.
struct PlacementCase {
    const char* name;
    int fileRate;
    int64_t fileFrames;
    int64_t timeReference; // -1: no broadcast chunk
    bool withConformedCopy;
    // A length of 0 means that no time selection is set at all, which differs from not asking for
    // the selection through useSelection.
    int64_t selectionLeft, selectionLength;
    // The values handed in. GetInfoForInsertedDoc overwrites them with its results, and a length
    // of INT64_MAX asks for everything up to the end of the file.
    int64_t time, start, length;
    bool useSelection, useTimeReference;
    int64_t expectedTime, expectedStart, expectedLength;
};

class Placement : public SessionInsert, public ::testing::WithParamInterface<PlacementCase> {};

// Runs each table row through GetInfoForInsertedDoc, which takes its time, start and length as
// in-out arguments. The selection has to be set before the call, because the method reads it from
// the session.
TEST_P(Placement, LandsWhereTheFileTheSelectionOrTheTimeReferenceSays)
{
    const PlacementCase& c = GetParam();
    const SessionPtr session = Session(480000);
    const WavePtr document = OpenWave(Wav("f.wav", 2, c.fileRate, c.fileFrames, c.timeReference));
    ASSERT_TRUE(document);
    if (c.selectionLength > 0)
        session->SetTimeSelection(c.selectionLeft, c.selectionLength, app::kCTISync_Always, true);
    // The copy carries the source's metadata, as a conformed copy does.
    WavePtr conformed = c.withConformedCopy ? OpenWave(Wav("conformed.wav", 2, 48000, 10, c.timeReference)) : nullptr;
    // A second handle to the copy, since the pointer itself is handed to the call as a modifiable
    // variable. The last check uses it to show that the call neither swapped the copy nor supplied
    // one where none was given.
    const WavePtr passed = conformed;
    // The copy has only 10 frames, yet the expected lengths run to 48000: the length must come
    // from the source document and be scaled, not be read from the copy. For ScaledToTheEnd that
    // is (88200 - 44100) × 160 / 147 = 48000.
    int64_t time = c.time, start = c.start, length = c.length;
    session->GetInfoForInsertedDoc(document, conformed, time, start, length, c.useSelection, c.useTimeReference);
    EXPECT_EQ(time, c.expectedTime);
    EXPECT_EQ(start, c.expectedStart);
    EXPECT_EQ(length, c.expectedLength);
    EXPECT_EQ(conformed, passed);
}

// The name generator at the end turns the first field into the test's name, so each name must be
// unique and made of letters, digits or underscores. In the Selection row the time moves from 700
// to 500 and the 48000 samples are cut to 1000. In TimeReference the time is 96000 + 100 = 96100,
// while the 700 passed in is ignored.
INSTANTIATE_TEST_SUITE_P(
    SessionInsert, Placement,
    ::testing::Values(
        // To the end of the file: its length less the source start.
        PlacementCase{"ToTheEnd", 48000, 48000, -1, false, 0, 0, 500, 1000, INT64_MAX, false, false, 500, 1000, 47000},
        // A start at or past the end restarts at 0.
        PlacementCase{"StartPastTheEnd", 48000, 48000, -1, false, 0, 0, 0, 60000, INT64_MAX, false, false, 0, 0, 48000},
        PlacementCase{"NegativeStart", 48000, 48000, -1, false, 0, 0, 0, -5, 100, false, false, 0, 0, 100},
        // 44.1 kHz through its conformed copy: the range scales by 160/147.
        PlacementCase{"ScaledToTheSessionsRate", 44100, 88200, -1, true, 0, 0, 0, 44100, 14700, false, false, 0, 48000,
                      16000},
        PlacementCase{"ScaledToTheEnd", 44100, 88200, -1, true, 0, 0, 0, 44100, INT64_MAX, false, false, 0, 48000, 48000},
        // The selection: none leaves the time alone; one moves the time and cuts the length.
        PlacementCase{"NoSelection", 48000, 48000, -1, false, 0, 0, 700, 0, INT64_MAX, true, false, 700, 0, 48000},
        PlacementCase{"Selection", 48000, 48000, -1, false, 500, 1000, 700, 0, INT64_MAX, true, false, 500, 0, 1000},
        // Asked for the time reference of a file without one, the selection is not used either.
        PlacementCase{"NoTimeReference", 48000, 48000, -1, false, 500, 1000, 700, 0, INT64_MAX, true, true, 700, 0,
                      48000},
        // A time reference: its time plus the source start.
        PlacementCase{"TimeReference", 48000, 48000, 96000, false, 0, 0, 700, 100, INT64_MAX, false, true, 96100, 100,
                      47900},
        PlacementCase{"ScaledTimeReference", 44100, 44100, 44100, true, 0, 0, 0, 0, INT64_MAX, false, true, 48000, 0,
                      48000}),
    [](const auto& info) { return std::string(info.param.name); });

// One row for the broadcast-wave time. A row that expects false also expects the time to keep the
// value it had before the call.
struct BwfCase {
    const char* name;
    // False together with an offset of 0 gives a file with no reference, which must be told apart
    // from a file whose reference is 0.
    bool withOffset;
    int64_t offset;
    int64_t smpteStart;
    int64_t start, length;
    // Session rate over file rate in lowest terms: 160/147 takes 44100 samples to 48000.
    boost::rational<int64_t> ratio;
    bool expected;
    int64_t expectedTime;
};

class BwfInsertTime : public SessionInsert, public ::testing::WithParamInterface<BwfCase> {};

// The time is the scaled reference less the session's timecode start, held at 0 or above, plus the
// source start. For the first row that is 96000 - 48000 + 10 = 48010. In the second, 1000 - 48000
// is negative and counts as 0, which leaves just the 10.
TEST_P(BwfInsertTime, ScalesTheReferenceAndSubtractsTheTimecodeStart)
{
    const BwfCase& c = GetParam();
    const SessionPtr session = Session();
    // Here -1 stands for a file without the chunk, so a negative reference cannot be written this
    // way.
    const WavePtr document = OpenWave(Wav("f.wav", 1, 48000, 100, c.withOffset && c.offset >= 0 ? c.offset : -1));
    ASSERT_TRUE(document);
    const boost::intrusive_ptr<app::WaveAsset> asset = document->GetWaveAsset();
    // Negative references and those beyond 32 bits are set on the opened asset's metadata instead.
    // This has to happen before the insert time is asked for.
    if (c.offset < 0 || c.offset > INT32_MAX)
        ASSERT_TRUE(asset->GetMetadata()->GetXmpMetadata()->SetBwfTimeOffset(c.offset));
    session->SetSMPTEStart(c.smpteStart);
    // A value that no successful row yields, so that a refused call can be seen to have left its
    // output alone.
    int64_t time = -7;
    EXPECT_EQ(session->GetWaveAssetBwfInsertTime(asset, time, c.start, c.length, c.ratio), c.expected);
    EXPECT_EQ(time, c.expectedTime);
}

// The last two rows probe the 64-bit limit. Multiplying 2^62 by 160 before dividing by 147 would
// already overflow, though the quotient fits, so the scaling must not pass through a plain 64-bit
// product. In the last row 3 × 2^62 itself is beyond the largest value.
INSTANTIATE_TEST_SUITE_P(
    SessionInsert, BwfInsertTime,
    ::testing::Values(BwfCase{"AfterTheTimecodeStart", true, 96000, 48000, 10, 100, {1, 1}, true, 48010},
                      BwfCase{"BeforeTheTimecodeStart", true, 1000, 48000, 10, 100, {1, 1}, true, 10},
                      BwfCase{"NoReference", false, 0, 0, 10, 100, {1, 1}, false, -7},
                      BwfCase{"NegativeReference", true, -5, 0, 10, 100, {1, 1}, false, -7},
                      BwfCase{"Scaled", true, 44100, 0, 0, 100, {160, 147}, true, 48000},
                      // 2^62 scaled still fits, but its end with the to-the-end length does not.
                      BwfCase{"EndDoesNotFit", true, int64_t(1) << 62, 0, 0, INT64_MAX, {160, 147}, false, -7},
                      BwfCase{"ScaledDoesNotFit", true, int64_t(1) << 62, 0, 0, 100, {3, 1}, false, -7}),
    [](const auto& info) { return std::string(info.param.name); });

// BeginClipAdd does two things: it fills the records of the clips already there, keyed by track,
// and returns the z-order for the next clip, one above the highest in use. An empty session gives
// 1 and no records.
TEST_F(SessionInsert, TheSnapshotOfOldClipsLeavesOutClipsArmedForRecording)
{
    const SessionPtr session = Session();
    app::MultitrackDocument::TrackClipMoves existing;
    EXPECT_EQ(session->BeginClipAdd(existing), 1);
    EXPECT_TRUE(existing.empty());

    const TrackPtr first = AddTrack(session);
    const TrackPtr second = AddTrack(session);
    const ClipPtr a = AddClip(session, first, 0, 100);
    const ClipPtr armed = AddClip(session, first, 200, 300);
    const ClipPtr b = AddClip(session, second, 0, 100);
    armed->ArmForRecord(true);
    // The highest z-order sits on the very clip that is left out of the records. If the maximum
    // were taken over the recorded clips alone, the 9 would be missed and a new clip could share
    // or fall below the armed clip's z-order.
    armed->SetZOrder(9);
    b->SetZOrder(4);
    EXPECT_EQ(session->BeginClipAdd(existing), 10) << "the armed clip's z-order still counts";
    // Fatal, because the lookups that follow are dereferenced without a check of their own.
    ASSERT_EQ(existing.size(), 2u);
    EXPECT_EQ(existing.find(TrackPtr(first))->second->clip, a);
    EXPECT_EQ(existing.find(TrackPtr(second))->second->clip, b);
}

/// Per clip of the records: its new fades and crossfade partners.
using RecordFades = std::tuple<hbe::FadeParams, hbe::FadeParams, const hbe::AudioClip*, const hbe::AudioClip*>;

// Partners are compared by address, so two records agree only if they name the very same clip, not
// merely one with equal times.
RecordFades FadesOf(const hbe::ClipMove& move)
{
    return {move.newFadeIn, move.newFadeOut, move.newHeadCrossfadeClip.get(), move.newTailCrossfadeClip.get()};
}

// Compares two routes to the same fades: UpdateFades over the snapshot of the whole session and
// over the small one taken around the new clips. The small snapshot is only a valid shortcut if no
// record in it, and no new clip, comes out differently.
TEST_F(SessionInsert, TheSnapshotAroundNewClipsGivesEveryRecordTheFadesOfTheWholeSnapshot)
{
    // The fixed seed makes a run repeatable, so the round number in a failure message leads back
    // to the same layout.
    std::mt19937 random(20270103);
    const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    for (int round = 0; round < 24; ++round) {
        const SessionPtr session = Session(0, u"Around" + zvcore::UTF8to16(std::to_string(round)) + u".hvsx");
        const std::vector<TrackPtr> tracks{AddTrack(session), AddTrack(session), AddTrack(session)};
        // Rows of clips with gaps, some touching, some crossfaded with the one before, some
        // starting with it; now and then one armed for recording.
        for (const TrackPtr& track : tracks) {
            // The earliest free position: clips that do not overlap on purpose start here.
            int64_t at = 0;
            ClipPtr previous;
            for (int i = 0; i < 60; ++i) {
                const int64_t length = 500 + int64_t(random() % 3000);
                // 0 and 1 overlap the previous clip and crossfade with it, 2 shares its start, and
                // the rest begin at the free position. The first clip of a track has no
                // predecessor, so it is forced to 5 and the previous pointer is not touched.
                const int kind = previous ? int(random() % 6) : 5;
                // The overlap is 50 to 449 samples and no clip is shorter than 500, so a
                // crossfaded clip still starts after the one before it.
                const int64_t start = kind < 2    ? previous->GetEndTime() - 50 - int64_t(random() % 400)
                                      : kind == 2 ? previous->GetStartTime()
                                                  : at;
                const ClipPtr clip = AddClip(session, track, start, start + length);
                if (random() % 4 == 0)
                    clip->SetFadeInParams(edtest::Fade(0, length / 4, true));
                if (kind < 2)
                    edtest::Crossfade(previous, clip);
                if (random() % 25 == 0)
                    clip->ArmForRecord(true);
                previous = clip;
                // The maximum is needed because a clip that shares its predecessor's start may end
                // earlier than it. The gap is a product that is 0 at least one time in three,
                // which yields the touching clips.
                at = std::max(at, clip->GetEndTime()) + int64_t(random() % 3) * int64_t(random() % 1500);
            }
        }
        // One or two runs of new clips one after another, each on a track at any time.
        app::MultitrackDocument::ClipMoveList adding, whole;
        for (int run = 1 + int(random() % 2); run > 0; --run) {
            const TrackPtr& track = tracks[random() % tracks.size()];
            // Anywhere from 0 to 1999 samples past the end of the track's content, so runs also
            // land in gaps, across several clips or behind the last one.
            int64_t time = int64_t(random() % uint64_t(track->GetContentEnd() + 2000));
            for (int count = 1 + int(random() % 4); count > 0; --count) {
                const int64_t length = 300 + int64_t(random() % 4000);
                const boost::intrusive_ptr<hbe::ClipMove> move(
                    new hbe::ClipMove(hbe::AudioSourceSequenceClip::CreateClip(time, time + length, 0, format, nullptr), nullptr));
                move->newTrack = track;
                adding.push_back(move);
                // UpdateFades writes its results into the records, so each route needs its own.
                // Sharing them would let the second call overwrite the first one's results and
                // make the comparison meaningless. Both lists are filled in the same order, so
                // equal indexes mean the same new clip.
                whole.emplace_back(new hbe::ClipMove(*move));
                time += length;
            }
        }
        const bool autoCrossfade = random() % 2 == 0;
        app::MultitrackDocument::TrackClipMoves all, around;
        session->BeginClipAdd(all);
        // Set again after each BeginClipAdd and before each UpdateFades, so that both routes run
        // with the same crossfade flag and default fades.
        app::MultitrackDocumentTestAccess::SetGestureFadeValues(*session, autoCrossfade, session->GetDefaultFadeParams());
        session->UpdateFades(whole, all);
        session->BeginClipAdd(adding, around);
        app::MultitrackDocumentTestAccess::SetGestureFadeValues(*session, autoCrossfade, session->GetDefaultFadeParams());
        session->UpdateFades(adding, around);

        // Without this bound a small snapshot that simply held everything would pass all the
        // checks below. There are 180 old clips less the armed ones: with 172 records in the whole
        // snapshot, the small one may hold 21 at most (168 < 172).
        ASSERT_LT(around.size() * 8, all.size()) << "round " << round;
        for (size_t i = 0; i < adding.size(); ++i)
            EXPECT_EQ(FadesOf(*adding[i]), FadesOf(*whole[i])) << "round " << round << " new clip " << i;
        // Indexed by clip, because the two snapshots differ in size and their records cannot be
        // paired by position.
        std::map<const hbe::Clip*, const hbe::ClipMove*> wholeRecords;
        for (const auto& [track, move] : all)
            wholeRecords[move->clip.get()] = move.get();
        // Goes from the small snapshot to the whole one: each record here needs a counterpart
        // there, while the whole one naturally has many without one here.
        for (const auto& [track, move] : around) {
            const auto same = wholeRecords.find(move->clip.get());
            ASSERT_NE(same, wholeRecords.end()) << "round " << round;
            EXPECT_FALSE(boost::dynamic_pointer_cast<hbe::AudioClip>(move->clip)->IsArmedForRecord());
            EXPECT_EQ(move->oldTrack, same->second->oldTrack);
            EXPECT_EQ(FadesOf(*move), FadesOf(*same->second))
                << "round " << round << " old clip at " << move->clip->GetStartTime();
        }
    }
}

// The new clip covers 3500 to 4500, in the gap between the clip that ends at 3000 and the one that
// starts at 5000. The partner overlaps the latter from 5800 to 6000 and must be recorded too,
// though it does not border on the new clip.
TEST_F(SessionInsert, TheSnapshotAroundNewClipsHoldsTheirNeighboursAndTheNeighboursPartners)
{
    const SessionPtr session = Session();
    const TrackPtr track = AddTrack(session);
    const TrackPtr other = AddTrack(session);
    const ClipPtr far = AddClip(session, track, 0, 1000);
    const ClipPtr before = AddClip(session, track, 2000, 3000);
    const ClipPtr after = AddClip(session, track, 5000, 6000);
    const ClipPtr partner = AddClip(session, track, 5800, 7000);
    const ClipPtr later = AddClip(session, track, 9000, 10000);
    // Overlaps the new clip in time but lies on the other track, so it must not be recorded.
    const ClipPtr elsewhere = AddClip(session, other, 4000, 4500);
    edtest::Crossfade(after, partner);
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(
        hbe::AudioSourceSequenceClip::CreateClip(3500, 4500, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), nullptr),
        nullptr));
    move->newTrack = track;
    app::MultitrackDocument::TrackClipMoves around;
    session->BeginClipAdd({move}, around);
    std::vector<const hbe::Clip*> recorded;
    for (const auto& [on, record] : around) {
        EXPECT_EQ(on, boost::intrusive_ptr<hbe::Track>(track));
        recorded.push_back(record->clip.get());
    }
    EXPECT_EQ(recorded, (std::vector<const hbe::Clip*>{before.get(), after.get(), partner.get()}))
        << "in the track's order: the clip before, the one after and its partner, nothing farther";
}

// Follows one insertion from its separate actions to a single undo entry, then back. Undoing must
// bring back the earlier selection as well as remove the clips.
TEST_F(SessionInsert, PostingOneDocumentsInsertionSelectsItsNewClips)
{
    const SessionPtr session = Session();
    const WavePtr document = OpenWave(Wav("a.wav", 2, 48000, 4800));
    const TrackPtr track = AddTrack(session);
    const ClipPtr old = AddClip(session, track, 10000, 20000);
    // Selected beforehand, so the test can tell a replaced selection from one that was merely
    // added to, and has something for the undo to restore.
    session->GetClipSelectionManager()->SelectItem(old, true);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> source = document->GetWaveAsset()->GetAudioSourceSequence(false);
    std::vector<ClipPtr> made;
    const boost::intrusive_ptr<zvundo::MultiAction> action(new zvundo::MultiAction(u"Add Clips"));
    const auto editor = app::MultitrackSequenceEditor::Create(session->GetMultitrackSequence());
    // The clips cover 0 to 4800 and 5000 to 9800. They meet neither each other nor the old clip at
    // 10000, so no crossfade comes into play.
    for (int64_t at : {0, 5000}) {
        made.push_back(hbe::AudioSourceSequenceClip::CreateClip(at, at + 4800, 0, source->GetAudioFormat(), source));
        session->AddReferencedDocument(document);
        // Only collected here: the clips reach the track when the session executes the combined
        // action.
        action->AddAction(editor->CreateAddAudioSourceSequenceClipsAction({{made.back(), track}}));
    }
    const auto entries = [&session] {
        const auto undoer = session->GetUndoer();
        return std::distance(undoer->begin(), undoer->end());
    };
    // Counted just before the call, so that entries left by the setup do not matter.
    const auto before = entries();
    session->ExecuteActionForInsertDocument(document, action);
    EXPECT_EQ(entries(), before + 1);
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), action);
    // The selection keeps no order of its own: compared as a set.
    const std::vector<app::MultitrackDocument::ClipPtr> selected = session->GetClipSelectionManager()->GetSelection();
    EXPECT_EQ(std::set<app::MultitrackDocument::ClipPtr>(selected.begin(), selected.end()),
              (std::set<app::MultitrackDocument::ClipPtr>{made[0], made[1]}));
    session->GetUndoer()->Undo();
    // Two clips were added, yet one undo must remove both and leave only the old one.
    EXPECT_EQ(track->Count(), 1u);
    EXPECT_EQ(session->GetClipSelectionManager()->GetSelection(), (std::vector<app::MultitrackDocument::ClipPtr>{old}));
}

TEST(SplitIntoRowsByKey, SameKeysGoToTheNextRowsNewKeysByTheFlag)
{
    using Rows = std::vector<std::vector<std::string>>;
    // Takes the first character as the key, so the items must not be empty.
    const auto key = [](const std::string& item) { return zvcore::UTF16String(item.begin(), item.begin() + 1); };
    const std::vector<std::string> items = {"a1", "a2", "b1", "c1", "b2", "a3"};
    Rows rows;
    // New keys at row 0: further groups of one file go to the rows below.
    app::utility::SplitIntoRowsByKey(items, key, true, rows);
    // Each key counts its own rows: a1, b1 and c1 open row 0, a2 and b2 go to row 1, and a3, the
    // third of its key, to row 2.
    EXPECT_EQ(rows, (Rows{{"a1", "b1", "c1"}, {"a2", "b2"}, {"a3"}}));
    // Otherwise a new key follows on the row after the previous item's.
    app::utility::SplitIntoRowsByKey(items, key, false, rows);
    // a2 is on row 1, so b1 starts on row 2 and c1 on row 3. Keys seen before ignore the previous
    // item: b2 goes below b1 to row 3, and a3 below a2 to row 2.
    EXPECT_EQ(rows, (Rows{{"a1"}, {"a2"}, {"b1", "a3"}, {"c1", "b2"}}));
    // An empty key is left out; the output is replaced.
    const auto emptyFirst = [](const std::string& item) {
        return item[0] == '-' ? zvcore::UTF16String() : zvcore::UTF16String(u"k");
    };
    app::utility::SplitIntoRowsByKey(std::vector<std::string>{"-", "x", "y"}, emptyFirst, true, rows);
    // The dropped item uses up no row, so x still starts at row 0.
    EXPECT_EQ(rows, (Rows{{"x"}, {"y"}}));
}

} // namespace
