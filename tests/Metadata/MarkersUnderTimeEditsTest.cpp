// Markers and the time reference following deletions, insertions, replacements, crops, stretches
// and resampling of the audio, each performed through the undoer and taken back and forth.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "ActionTestSupport.h"
#include "zvundo/MultiAction.h"

namespace {

using namespace metadatatest;
using app::Metadata;
using ActionPtr = boost::intrusive_ptr<zvundo::Action>;

/// name, start, length
using Spot = std::tuple<std::u16string, int64_t, int64_t>;

// Checks where markers, playlist items and the BWF time offset end up when the audio's time line
// is edited. A case holds the state before, a closure made by one of the small helpers such as
// Delete or Crop, and the state after. RunCase builds a fresh Metadata for it, asks the editor for
// the action and hands that to PostAndRoundTrip, which ends on a redo, so the expected values are
// those of the performed edit. An edit with nothing to change has to give a null action, which is
// a result to check in its own right. The last two tests call the editor directly.
struct TimeEditCase {
    const char* what;
    // Each becomes a cue; a length above 0 makes it a range and also gives it a playlist item.
    std::vector<Spot> markers;
    std::optional<int64_t> timeReference; // none: the file has no time reference
    // Called only when the case runs, so the table can be written before a metadata or editor
    // exists.
    std::function<ActionPtr(const app::MetadataEditor&)> edit;
    std::vector<Spot> expected;                   // every marker left, by start
    // If this is left out for a file that has a time reference, RunCase expects the original value
    // unchanged.
    std::optional<int64_t> expectedTimeReference = std::nullopt; // checked when the file had one
    // With false, RunCase returns before it compares markers or time reference, so the two
    // expected fields have no effect.
    bool gives = true;                            // false: the edit gives no action
};

/// By start, then name: the order among markers of one start is not the point here.
std::vector<Spot> Sorted(std::vector<Spot> spots)
{
    // Length is not compared and std::sort is not stable, so two markers of one case need
    // different names if they share a start.
    std::sort(spots.begin(), spots.end(), [](const Spot& x, const Spot& y) {
        return std::tie(std::get<1>(x), std::get<0>(x)) < std::tie(std::get<1>(y), std::get<0>(y));
    });
    return spots;
}

std::vector<Spot> Spots(const hbe::MarkerContainer& container)
{
    std::vector<Spot> spots;
    for (const auto& m : container.GetAllMarkers())
        spots.emplace_back(m->GetName(), m->GetStart(), m->GetLength());
    return Sorted(spots);
}

// A case with a time reference needs withXmp, since the offset is set through the XMP metadata. A
// failed ASSERT leaves this function only, and the caller's loop goes on with the next case.
void RunCase(const TimeEditCase& c, bool withXmp = true)
{
    SCOPED_TRACE(c.what);
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    if (withXmp) {
        ASSERT_TRUE(metadata->InitializeXmp(Packet({})));
    }
    if (c.timeReference) {
        ASSERT_TRUE(metadata->GetXmpMetadata()->SetBwfTimeOffset(*c.timeReference));
    }
    for (const auto& [name, start, length] : c.markers) {
        auto m = M(hbe::kMarkerType_Cue, name, start, length);
        metadata->GetMarkerContainer()->AddMarkers({m});
        // Every range gets a playlist item, so deletions must bring items back too.
        if (length > 0)
            metadata->GetPlayList().AddPlayListItems({new hbe::PlayListItem(m, 2)}, -1);
    }
    const ActionPtr action = c.edit(*metadata->GetEditor());
    // Fails both for a missing action and for an unwanted one; past this line a null action is the
    // expected outcome.
    ASSERT_EQ(action != nullptr, c.gives);
    if (!action)
        return;
    // A group carries no type of its own: the edit's is the caller's.
    if (dynamic_cast<zvundo::MultiAction*>(action.get())) {
        EXPECT_EQ(action->GetActionType(), u"");
    }

    boost::intrusive_ptr<app::MultiUndoer> undoer = new app::MultiUndoer(1000);
    PostAndRoundTrip(*undoer, *metadata, action);
    EXPECT_EQ(Spots(*metadata->GetMarkerContainer()), Sorted(c.expected));
    int64_t timeReference = -1;
    if (c.timeReference) {
        EXPECT_TRUE(metadata->GetXmpMetadata()->GetBwfTimeOffset(timeReference));
        EXPECT_EQ(timeReference, c.expectedTimeReference.value_or(*c.timeReference));
    } else if (withXmp) {
        // An edit must not create a time reference in a packet that had none.
        EXPECT_FALSE(metadata->GetXmpMetadata()->GetBwfTimeOffset(timeReference));
    }
}

// The helpers capture by value because the closure runs after the helper has returned; a reference
// to its parameters would dangle by then.
auto Delete(int64_t a, int64_t l) { return [=](const app::MetadataEditor& e) { return e.CreateDeleteTimeAction(a, l, 48000); }; }
auto Insert(int64_t a, int64_t l) { return [=](const app::MetadataEditor& e) { return e.CreateInsertTimeAction(a, l, 48000); }; }
// Start, old length, new length; Stretch takes the same three.
auto Replace(int64_t a, int64_t l1, int64_t l2)
{
    return [=](const app::MetadataEditor& e) { return e.CreateReplaceTimeAction(a, l1, l2, 48000); };
}
// Start of the part kept, its length, and the total length before the crop: 1000, 2000, 10000
// keeps 1000 to 3000.
auto Crop(int64_t k, int64_t n, int64_t t) { return [=](const app::MetadataEditor& e) { return e.CreateCropAction(k, n, t, 48000); }; }
auto Stretch(int64_t a, int64_t l1, int64_t l2)
{
    return [=](const app::MetadataEditor& e) { return e.CreateStretchTimeAction(a, l1, l2, 48000); };
}
// Positions and lengths scale by l2 / l1; the flag decides whether the time reference scales too.
auto Resample(int64_t l1, int64_t l2, bool convert)
{
    return [=](const app::MetadataEditor& e) { return e.CreateResampleAction(l1, l2, convert, 48000); };
}

// In the deletion of 1000 to 3000 a point on the first edge stays, one inside goes, and one on the
// far edge moves to 1000. Ranges wholly inside vanish; others lose their overlap, so r500-4000
// shrinks from 3500 to 1500. An insertion at 1000 leaves a point there but pushes a range that
// starts there to 1500. A replacement keeps the range that matches the span exactly and gives it
// the new length, 500.
TEST(MarkersUnderTimeEdits, FollowTheAudio)
{
    // Among deletions, insertions and replacements only those at 0 move the time reference:
    // deleting 48000 turns 1000 into 49000, while inserting 2000 would give -1000 and is held at
    // 0. A crop adds the head it removes, 1000 + 1000. A stretch scales offsets inside the span
    // and shifts what follows: with 2000 stretched to 4000, a point at 2000 lands on 1000 + 1000 *
    // 2 = 3000, and one at 3000 on 5000.
    const TimeEditCase cases[] = {
        {"delete 1000 to 3000",
         {{u"p500", 500, 0}, {u"p1000", 1000, 0}, {u"p2000", 2000, 0}, {u"p3000", 3000, 0}, {u"p5000", 5000, 0},
          {u"r1000-2000", 1000, 1000}, {u"r1500-2500", 1500, 1000}, {u"r1000-3000", 1000, 2000},
          {u"r500-1500", 500, 1000}, {u"r500-4000", 500, 3500}, {u"r2000-4000", 2000, 2000},
          {u"r3000-4000", 3000, 1000}},
         std::nullopt,
         Delete(1000, 2000),
         {{u"p500", 500, 0}, {u"r500-1500", 500, 500}, {u"r500-4000", 500, 1500}, {u"p1000", 1000, 0},
          {u"p3000", 1000, 0}, {u"r2000-4000", 1000, 1000}, {u"r3000-4000", 1000, 1000}, {u"p5000", 3000, 0}}},
        {"insert 500 at 1000",
         {{u"p1000", 1000, 0}, {u"p1001", 1001, 0}, {u"r1000-2000", 1000, 1000}, {u"r500-1000", 500, 500},
          {u"r500-1500", 500, 1000}},
         std::nullopt,
         Insert(1000, 500),
         {{u"r500-1000", 500, 500}, {u"r500-1500", 500, 1500}, {u"p1000", 1000, 0}, {u"p1001", 1501, 0},
          {u"r1000-2000", 1500, 1000}}},
        {"replace 1000 to 3000 by 500",
         {{u"r1000-3000", 1000, 2000}, {u"p3000", 3000, 0}, {u"p2000", 2000, 0}, {u"r2000-4000", 2000, 2000}},
         std::nullopt,
         Replace(1000, 2000, 500),
         {{u"r1000-3000", 1000, 500}, {u"p3000", 1500, 0}, {u"r2000-4000", 1000, 1500}}},
        {"delete the first 48000 samples", {}, 1000, Delete(0, 48000), {}, 49000},
        {"insert 2000 at 0: never below 0", {}, 1000, Insert(0, 2000), {}, 0},
        {"a deletion from 10 keeps the time reference", {}, 1000, Delete(10, 100), {}, std::nullopt, false},
        {"a replacement at 0 of the same length", {}, 1000, Replace(0, 500, 500), {}, std::nullopt, false},
        {"a file without time reference", {}, std::nullopt, Delete(0, 100), {}, std::nullopt, false},
        {"a deletion at 0 moves markers and the time reference", {{u"p200", 200, 0}}, 1000, Delete(0, 100),
         {{u"p200", 100, 0}}, 1100},
        {"crop 10000 samples to 1000 to 3000",
         {{u"p0", 0, 0}, {u"p1000", 1000, 0}, {u"p3000", 3000, 0}, {u"p500", 500, 0}, {u"p3500", 3500, 0},
          {u"r500-1500", 500, 1000}},
         1000,
         Crop(1000, 2000, 10000),
         {{u"p0", 0, 0}, {u"p1000", 0, 0}, {u"r500-1500", 0, 500}, {u"p3000", 2000, 0}},
         2000},
        {"stretch 1000 to 3000 to 4000",
         {{u"p2000", 2000, 0}, {u"p3000", 3000, 0}, {u"r2000-4000", 2000, 2000}, {u"r500-2000", 500, 1500},
          {u"r1000-3000", 1000, 2000}, {u"p1000", 1000, 0}},
         std::nullopt,
         Stretch(1000, 2000, 4000),
         {{u"r500-2000", 500, 2500}, {u"r1000-3000", 1000, 4000}, {u"p1000", 1000, 0}, {u"p2000", 3000, 0},
          {u"r2000-4000", 3000, 3000}, {u"p3000", 5000, 0}}},
        {"a stretch of the same length", {{u"p2000", 2000, 0}}, std::nullopt, Stretch(1000, 2000, 2000),
         {}, std::nullopt, false},
        {"resample to twice the length, time reference converted",
         {{u"p2000", 2000, 0}, {u"r1000-2000", 1000, 1000}, {u"p10000", 10000, 0}},
         1000,
         Resample(10000, 20000, true),
         {{u"r1000-2000", 2000, 2000}, {u"p2000", 4000, 0}, {u"p10000", 20000, 0}},
         2000},
        {"resample without converting the time reference", {{u"p2000", 2000, 0}}, 1000, Resample(10000, 20000, false),
         {{u"p2000", 4000, 0}}, 1000},
        {"resample of a file without markers: the time reference alone", {}, 1000, Resample(10000, 5000, true), {},
         500},
        {"resample of a file without markers or conversion", {}, 1000, Resample(10000, 5000, false), {},
         std::nullopt, false},
    };
    for (const auto& c : cases)
        RunCase(c);
}

// With neither markers nor XMP metadata there is nothing left to do and the action is null. The
// third case has a marker, so the edit still gives an action that moves it from 500 to 400.
TEST(MarkersUnderTimeEdits, WithoutXmpMetadataTheTimeReferenceStepIsSkipped)
{
    RunCase({"deletion at 0", {}, std::nullopt, Delete(0, 100), {}, std::nullopt, false}, false);
    RunCase({"resample", {}, std::nullopt, Resample(100, 200, true), {}, std::nullopt, false}, false);
    RunCase({"deletion at 0 with a marker", {{u"p500", 500, 0}}, std::nullopt, Delete(0, 100), {{u"p500", 400, 0}}},
            false);
}

TEST(MarkersUnderTimeEdits, EmptySpansAndNegativeLengthsGiveNothing)
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    ASSERT_TRUE(metadata->InitializeXmp(Packet({})));
    ASSERT_TRUE(metadata->GetXmpMetadata()->SetBwfTimeOffset(1000));
    // The point, the range over 0 to 900 and the time reference give a valid edit something to
    // change, so the null results below come from the lengths passed in.
    metadata->GetMarkerContainer()->AddMarkers({M(hbe::kMarkerType_Cue, u"p", 500), M(hbe::kMarkerType_Cue, u"r", 0, 900)});
    const auto editor = metadata->GetEditor();
    EXPECT_EQ(editor->CreateReplaceTimeAction(0, 0, 0, 48000), nullptr);
    EXPECT_EQ(editor->CreateInsertTimeAction(100, 0, 48000), nullptr);
    EXPECT_EQ(editor->CreateDeleteTimeAction(100, -5, 48000), nullptr);
    EXPECT_EQ(editor->CreateReplaceTimeAction(100, 10, -5, 48000), nullptr);
    EXPECT_EQ(editor->CreateStretchTimeAction(100, -10, 5, 48000), nullptr);
}

// Cropping to 1000 to 3000 takes two deletions, and a marker behind 3000 is touched by both.
TEST(MarkersUnderTimeEdits, CropTailMarkersDeletedByTheTailAndShiftedByTheHead)
{
    // The tail's markers are also in the head deletion's shifted group: the shift meets them out of
    // the container on redo and undo alike, so every round puts them back where they were.
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    ASSERT_TRUE(metadata->InitializeXmp(Packet({})));
    const auto tailPoint = M(hbe::kMarkerType_Cue, u"tail point", 3500);
    const auto tailRange = M(hbe::kMarkerType_Cue, u"tail range", 4000, 2000);
    const auto kept = M(hbe::kMarkerType_Cue, u"kept", 2000, 500);
    // It loses 2000 to the tail and 500 to the head: 4500 becomes 2000, starting at 0.
    const auto across = M(hbe::kMarkerType_Cue, u"across", 500, 4500); // over both cuts
    metadata->GetMarkerContainer()->AddMarkers({tailPoint, tailRange, kept, across});
    // The item of the deleted range is put first, so an undo that merely appended it would change
    // the order checked at the end.
    metadata->GetPlayList().AddPlayListItems({new hbe::PlayListItem(tailRange, 1), new hbe::PlayListItem(kept, 1)}, -1);

    boost::intrusive_ptr<app::MultiUndoer> undoer = new app::MultiUndoer(1000);
    PostAndRoundTrip(*undoer, *metadata, metadata->GetEditor()->CreateCropAction(1000, 2000, 10000, 48000));
    EXPECT_EQ(Spots(*metadata->GetMarkerContainer()), (std::vector<Spot>{{u"across", 0, 2000}, {u"kept", 1000, 500}}));
    // The round trip ended on a redo, so one more undo is needed to reach the state before the
    // crop.
    ASSERT_TRUE(undoer->Undo());
    EXPECT_EQ(Spots(*metadata->GetMarkerContainer()),
              (std::vector<Spot>{{u"across", 500, 4500}, {u"kept", 2000, 500}, {u"tail point", 3500, 0},
                                 {u"tail range", 4000, 2000}}));
    // The deleted item is back in front of the one that stayed, with its loop count.
    EXPECT_EQ(Items(metadata->GetPlayList()),
              (decltype(Items(metadata->GetPlayList())){{u"tail range", 4000, 1}, {u"kept", 2000, 1}}));
}

} // namespace
