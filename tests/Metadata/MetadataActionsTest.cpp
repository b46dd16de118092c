// The undoable changes of a file's packet, markers, time reference and playlist, performed through
// the application's undoer over the back end's own markers, playlists and packets.
#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "Metadata/BwfEditAction.h"
#include "Metadata/MarkerAddDeleteAction.h"
#include "Metadata/MarkerDurationShiftAction.h"
#include "Metadata/MarkerEditAction.h"
#include "Metadata/MarkerEndPointSetAction.h"
#include "Metadata/MarkerShiftAction.h"
#include "Metadata/MarkerStartPointSetAction.h"
#include "Metadata/PlayListAddAction.h"
#include "Metadata/PlayListItemEditAction.h"
#include "Metadata/PlayListMoveItemsAction.h"
#include "Metadata/PlayListRemoveAction.h"
#include "Metadata/PlayListReorderAction.h"
#include "Metadata/XmpReplaceAction.h"
#include "Metadata/XmpUpdateAction.h"
#include "Undo/PlaybackSafeAction.h"
#include "xmp/XMPNamespaces.h"
#include "zvmetadata/PathValues.h"

namespace {

using namespace metadatatest;
using app::Metadata;
using ActionPtr = boost::intrusive_ptr<zvundo::Action>;

// These values are bits: tests below join them with | to describe a mixed set, such as kCue |
// kTrack. A comparison with == is therefore only right for a single marker's type, not for the
// kind passed to an add or delete action.
constexpr auto kCue = hbe::kMarkerType_Cue;
constexpr auto kTrack = hbe::kMarkerType_Track;
constexpr auto kCart = hbe::kMarkerType_Cart;
/// A type the marker-type rules turn into a cue, so a test can see whether they ran.
const auto kUnknown = static_cast<hbe::MarkerType>(16);

using MetadataActions = MetadataActionFixture;

// ---- XMP actions

TEST_F(MetadataActions, XmpReplaceWithAnEmptyPacketUndoesToTheOldPayload)
{
    // Both fields are written straight to the packet, outside the undoer, so they belong to the
    // state the action has to bring back. The payload is read after both writes; taken any
    // earlier, the final comparison would fail.
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata_->GetXmpMetadata();
    ASSERT_TRUE(xmp->SetArtist(u"Someone"));
    ASSERT_TRUE(xmp->SetBwfTimeOffset(123456));
    std::string old;
    xmp->GetPayload(old);

    ActionPtr action = new app::XmpReplaceAction(metadata_, "", u"Clear");
    EXPECT_EQ(action->GetActionString(), u"Clear");
    EXPECT_EQ(action->GetActionType(), u"M;Dialog");
    const MetadataState cleared = PostAndRoundTrip(action);
    // An empty packet clears the content but leaves an XMP object in place, so code that reads it
    // after the action still finds one.
    EXPECT_TRUE(cleared.hasXmp);
    EXPECT_NE(cleared.payload, old);

    ASSERT_TRUE(undoer_->Undo());
    std::string back;
    // The packet is fetched again through metadata_ and not through xmp, so the check holds
    // whether the action refills the existing object or puts another one in its place.
    metadata_->GetXmpMetadata()->GetPayload(back);
    EXPECT_EQ(back, old);
    zvcore::UTF16String artist;
    EXPECT_TRUE(metadata_->GetXmpMetadata()->GetArtist(artist));
    EXPECT_EQ(artist, u"Someone");
}

// Runs on a bare Metadata with its own undoer, since the fixture's metadata already has an XMP
// object and this case needs none at the start.
TEST(XmpReplaceAction, AMetadataWithoutXmpKeepsAnEmptyOldPacket)
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    ASSERT_EQ(metadata->GetXmpMetadata(), nullptr);
    const std::string packet = Packet({}, 48000, u"New title");
    boost::intrusive_ptr<app::MultiUndoer> undoer = new app::MultiUndoer(1000);
    ASSERT_TRUE(undoer->PostAction(new app::XmpReplaceAction(metadata, packet, u"Replace")));
    // The action has to create the XMP object itself here, because the metadata had none when it
    // was posted.
    ASSERT_NE(metadata->GetXmpMetadata(), nullptr);
    zvcore::UTF16String title;
    EXPECT_TRUE(metadata->GetXmpMetadata()->GetAudioTitle(title));
    EXPECT_EQ(title, u"New title");

    ASSERT_TRUE(undoer->Undo());
    // The undo empties the packet and does not go back to a null object: this line dereferences
    // GetXmpMetadata() after the undo and expects only the title to be gone.
    EXPECT_FALSE(metadata->GetXmpMetadata()->GetAudioTitle(title));

    // Without a metadata at all the action does nothing.
    EXPECT_TRUE(undoer->PostAction(new app::XmpReplaceAction(nullptr, packet, u"Nothing")));
    // The action without a metadata still counts as a step. The replacement before it is already
    // undone, so this Undo succeeds by taking back the action that did nothing.
    EXPECT_TRUE(undoer->Undo());
}

// The former values and the flags run in parallel over the set paths first and the deleted paths
// after them. With three set and two deleted, index 0 is album, 1 artist, 2 composer, 3 genre and
// 4 engineer, so "Jazz" at index 3 belongs to genre. The flag tells whether the path existed,
// which an empty former value alone cannot tell: artist and composer both have "" but differ in
// their flag.
TEST_F(MetadataActions, XmpUpdateRestoresEachPathFromItsOwnPartOfTheFormerValues)
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata_->GetXmpMetadata();
    const zvmetadata::Path album(xmp::ns::kDM, "album"), genre(xmp::ns::kDM, "genre"),
        artist(xmp::ns::kDM, "artist"), composer(xmp::ns::kDM, "composer"), engineer(xmp::ns::kDM, "engineer");
    // Composer is set to an empty text on purpose, so that it exists with no content, while artist
    // and engineer are not set at all.
    ASSERT_TRUE(xmp->SetItems({album, composer, genre}, {"Old album", "", "Jazz"}));
    // Reads the live packet at every call and turns a missing path into a visible marker text, so
    // an empty value and an absent one compare as different.
    const auto value = [&](const zvmetadata::Path& path) {
        std::string v;
        return zvmetadata::GetValue(xmp->GetXMPMetaRef(), path, v) ? v : std::string("<absent>");
    };

    // Album changes, artist is new (no former value), composer was there empty, genre is deleted,
    // engineer was never there.
    ActionPtr action = new app::XmpUpdateAction(xmp, {album, artist, composer}, {"New album", "Someone", "Me"},
                                                {"Old album", "", "", "Jazz", ""}, {genre, engineer},
                                                {true, false, true, true, false});
    EXPECT_EQ(action->GetActionString(), u"Metadata Change");
    EXPECT_EQ(action->GetActionType(), u"M;Dialog");
    PostAndRoundTrip(action);
    EXPECT_EQ(value(album), "New album");
    EXPECT_EQ(value(artist), "Someone");
    EXPECT_EQ(value(composer), "Me");
    // Genre is in the list of deleted paths, so it has to be gone and not merely empty.
    EXPECT_EQ(value(genre), "<absent>");
    EXPECT_EQ(value(engineer), "<absent>");

    ASSERT_TRUE(undoer_->Undo());
    EXPECT_EQ(value(album), "Old album");
    EXPECT_EQ(value(artist), "<absent>"); // deleted, not set to an empty text
    EXPECT_EQ(value(genre), "Jazz");
    EXPECT_EQ(value(engineer), "<absent>");
    // Composer's flag is true and its former value is "", so the undo writes the empty text back.
    // Deleting it, as for artist, would lose the fact that the path existed.
    EXPECT_EQ(value(composer), "") << "there, empty, as before";
}

// ---- Marker actions

TEST(MarkerAddDeleteAction, NamesFollowKindCountAndDirection)
{
    // The actions in this test are built and asked for their names but not posted, so the metadata
    // can stay empty and the names can come only from the constructor's arguments.
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    const hbe::MarkerList one{M(kCue, u"a", 0)}, two{M(kCue, u"a", 0), M(kCue, u"b", 1)};
    const auto del = app::MarkerAddDeleteAction::kDelete, add = app::MarkerAddDeleteAction::kAdd;
    const struct {
        app::MarkerAddDeleteAction::ActionType type;
        // A reference member: the row for the empty list binds it to a temporary, which stays
        // alive as long as rows because the array is brace-initialised directly. Building the rows
        // through a function or constructor would lose that.
        const hbe::MarkerList& markers;
        // The name follows this mask and not the types inside the list: the same single cue is
        // called a CD track when the mask is kTrack. A mask of 0, of kCart alone or of several
        // bits gives the generic name, and an empty list takes the singular.
        uint32_t kind;
        const char16_t* name;
    } rows[] = {
        {del, two, kCue, u"Delete Cue Markers"},
        {del, one, kCue, u"Delete Cue Marker"},
        {del, one, kTrack, u"Delete CD Track Marker"},
        {del, two, kTrack, u"Delete CD Track Markers"},
        {del, two, kCue | kCart, u"Delete Markers"},
        {del, {}, 0, u"Delete Marker"},
        {add, one, 0, u"Add Marker"},
        {add, two, kCart, u"Add Markers"},
        {add, one, kCue, u"Add Cue Marker"},
        {add, two, kCue, u"Add Cue Markers"},
        {add, one, kTrack, u"Add CD Track Marker"},
        {add, two, kTrack, u"Add CD Track Markers"},
        {static_cast<app::MarkerAddDeleteAction::ActionType>(7), one, kCue, u"Add Cue Marker"},
    };
    for (const auto& row : rows) {
        // The action is a local object and is not handed to an intrusive_ptr, which could delete
        // it on release. Actions that go to the undoer are created with new instead.
        app::MarkerAddDeleteAction action(metadata, row.type, row.markers, row.kind);
        EXPECT_EQ(action.GetActionString(), row.name) << Utf8(row.name);
        EXPECT_EQ(action.GetActionType(), u"M;SPECIAL_Marker");
    }
}

TEST_F(MetadataActions, AddAndDeleteKeepTheMarkerObjects)
{
    const auto keep = Add(kCue, u"keep", 100);
    const hbe::MarkerList added{M(kCue, u"new 1", 50), M(kTrack, u"new 2", 500)};
    const MetadataState after = PostAndRoundTrip(new app::MarkerAddDeleteAction(metadata_, app::MarkerAddDeleteAction::kAdd,
                                                                                added, kCue | kTrack));
    // The container keeps markers by start and not by time of insertion: 50, 100, 500. So the
    // first added marker comes before the one that was already there.
    ASSERT_EQ(after.markers.size(), 3u);
    // The second tuple element is the marker's address. Comparing it proves that the action puts
    // in the very objects it was given, which later actions in the history refer to.
    EXPECT_EQ(std::get<1>(after.markers[0]), added[0].get());
    EXPECT_EQ(std::get<1>(after.markers[1]), keep.get());

    // The list mixes a marker from before with one the previous action added. Only "new 1" is
    // left, at 50.
    PostAndRoundTrip(new app::MarkerAddDeleteAction(metadata_, app::MarkerAddDeleteAction::kDelete, {keep, added[1]},
                                                    kCue | kTrack));
    EXPECT_EQ(Rows(Container()), (std::vector<MarkerRow>{{kCue, u"new 1", 50, 0}}));

    // A kind of action that is neither does nothing.
    const MetadataState before = StateOf(*metadata_);
    // The container and playlist must stay as they are even though the list names a marker that is
    // present. The constructor's naming is separate: a value outside the two kinds still gets a
    // name, as the table above shows.
    EXPECT_EQ(PostAndRoundTrip(new app::MarkerAddDeleteAction(
                  metadata_, static_cast<app::MarkerAddDeleteAction::ActionType>(2), {added[0]}, kCue)),
              before);
}

// The playlist order b, a, c differs from the order of the markers in time, a, b, c. An undo that
// worked out an item's place from its marker's start would therefore put a's item first and fail.
TEST_F(MetadataActions, DeletedMarkersBringTheirItemsBackFromOneBackup)
{
    const auto b = Add(kCue, u"b", 3000, 1000);
    const auto a = Add(kCue, u"a", 1000, 1000);
    const auto c = Add(kCue, u"c", 5000, 1000);
    const auto itemB = AddItem(b), itemA = AddItem(a, 3), itemC = AddItem(c);

    // Posted directly instead of through PostAndRoundTrip, so that the test itself decides when
    // the first undo and the later redo happen.
    ASSERT_TRUE(undoer_->PostAction(new app::MarkerAddDeleteAction(metadata_, app::MarkerAddDeleteAction::kDelete, {a}, kCue)));
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{itemB.get(), itemC.get()}));
    ASSERT_TRUE(undoer_->Undo());
    // The item of a comes back at index 1, between the two that stayed, and it is the same object,
    // not a new one for the same marker.
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{itemB.get(), itemA.get(), itemC.get()}));
    EXPECT_EQ(itemA->GetMarker(), a);

    // Moved behind the history's back: a second backup would now record position 0.
    Playlist().ReorderIndexedPlayListItems({{0, itemA}});
    // The playlist reads a, b, c at this point. The redo removes a's item from index 0, yet the
    // next undo has to put it at 1, the position recorded the first time the action ran.
    ASSERT_TRUE(undoer_->Redo());
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{itemB.get(), itemC.get()}));
    ASSERT_TRUE(undoer_->Undo());
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{itemB.get(), itemA.get(), itemC.get()}));
}

// A playlist item of a marker that shrinks from a range to a point is removed along with the edit.
// The range has two items here, behind another marker's item, so both have to go and both have to
// return in their places.
TEST_F(MetadataActions, RangeEditedToAPointLeavesThePlaylistUntilUndo)
{
    const auto range = Add(kCue, u"range", 1000, 2000);
    const auto other = Add(kCue, u"other", 4000, 500);
    const auto itemOther = AddItem(other), itemRange1 = AddItem(range), itemRange2 = AddItem(range, 2);

    // The clone only carries the new contents. The action writes them into the original marker,
    // which keeps its identity for the items that refer to it.
    auto point = range->Clone();
    point->SetStartAndLength(1500, 0, false);
    const MetadataState after = PostAndRoundTrip(
        new app::MarkerEditAction(metadata_, range, point, app::MarkerEditAction::kMove, 48000));
    EXPECT_EQ(after.items, (decltype(after.items){{itemOther.get(), 1}}));
    // Still the first row: the edited marker starts at 1500, ahead of the other one at 4000.
    EXPECT_EQ(Rows(Container()).front(), (MarkerRow{kCue, u"range", 1500, 0}));

    ASSERT_TRUE(undoer_->Undo());
    EXPECT_EQ(ItemOrder(),
              (std::vector<const hbe::PlayListItem*>{itemOther.get(), itemRange1.get(), itemRange2.get()}));
    EXPECT_EQ(Rows(Container()).front(), (MarkerRow{kCue, u"range", 1000, 2000}));
}

// The opposite case: the item was attached while the marker was a point, and growing to a range
// neither removes it nor changes its loop count of 1.
TEST_F(MetadataActions, PointEditedToARangeTouchesNoItem)
{
    const auto point = Add(kCue, u"point", 1000);
    const auto item = AddItem(point);
    auto range = point->Clone();
    range->SetStartAndLength(1000, 500, false);
    const MetadataState after =
        PostAndRoundTrip(new app::MarkerEditAction(metadata_, point, range, app::MarkerEditAction::kEdit, 48000));
    EXPECT_EQ(after.items, (decltype(after.items){{item.get(), 1}}));
}

TEST_F(MetadataActions, EditsRunTheTypeRulesOnlyWithASampleRate)
{
    const auto marker = Add(kCue, u"m", 1000);
    // The last argument decides whether the type rules run after the edit. With 0 the unknown type
    // stays as written, with 48000 it becomes a cue; the new name is applied both ways.
    for (const int32_t rate : {0, 48000}) {
        // A fresh clone for each pass. The undo at the end of the loop has put the marker back to
        // a cue named "m" at 1000, so both passes start from the same contents.
        auto contents = marker->Clone();
        contents->SetMarkerType(kUnknown);
        contents->SetName(u"renamed");
        ActionPtr action = new app::MarkerEditAction(metadata_, marker, contents, app::MarkerEditAction::kEdit, rate);
        EXPECT_EQ(action->GetActionString(), u"Edit Marker");
        ASSERT_TRUE(undoer_->PostAction(action));
        EXPECT_EQ(marker->GetMarkerType(), rate > 0 ? kCue : kUnknown) << rate;
        EXPECT_EQ(marker->GetName(), u"renamed");
        ASSERT_TRUE(undoer_->Undo());
        EXPECT_EQ(Rows(Container()), (std::vector<MarkerRow>{{kCue, u"m", 1000, 0}}));
    }
    // The three-marker form restores the old contents it was given.
    auto now = marker->Clone(), was = marker->Clone();
    now->SetStartAndLength(2000, 10, false);
    // Differs from the marker's real place, 1000, so the last check can tell where the undo takes
    // its values from: 1200 can only have come from this clone.
    was->SetStartAndLength(1200, 0, false);
    ActionPtr move = new app::MarkerEditAction(metadata_, marker, now, was, app::MarkerEditAction::kMove, 48000);
    EXPECT_EQ(move->GetActionString(), u"Move Marker");
    ASSERT_TRUE(undoer_->PostAction(move));
    EXPECT_EQ(Rows(Container()), (std::vector<MarkerRow>{{kCue, u"m", 2000, 10}}));
    ASSERT_TRUE(undoer_->Undo());
    EXPECT_EQ(Rows(Container()), (std::vector<MarkerRow>{{kCue, u"m", 1200, 0}}));
}

// Setting an end point keeps each start and changes the length; setting a start point keeps the
// end where it can. One call handles several markers, each judged against its own bounds.
TEST_F(MetadataActions, EndAndStartPointsSetAndTakenBack)
{
    const auto r1 = Add(kCue, u"r1", 1000, 2000);
    const auto p1 = Add(kCue, u"p1", 1500);
    const auto r2 = Add(kCue, u"r2", 2000, 3000);

    // End point: before a start gives a point at that start, after it a range to the position.
    ActionPtr end = new app::MarkerEndPointSetAction(metadata_, {r1, p1, r2}, 1800, 48000);
    EXPECT_EQ(end->GetActionString(), u"Adjust Marker End Point");
    PostAndRoundTrip(end);
    // With the position 1800, r1 gets 1800 - 1000 = 800 and p1 gets 1800 - 1500 = 300. r2 starts
    // at 2000, after the position, so its length becomes 0 and not -200.
    EXPECT_EQ(Rows(Container()), (std::vector<MarkerRow>{{kCue, u"r1", 1000, 800}, {kCue, u"p1", 1500, 300},
                                                         {kCue, u"r2", 2000, 0}}));
    // Needed before the start-point part, whose expected rows are worked out from the original
    // lengths.
    ASSERT_TRUE(undoer_->Undo());

    // Start point: inside a range keeps its end, after its end makes a point, a point just moves,
    // before a range lengthens it.
    ActionPtr start = new app::MarkerStartPointSetAction(metadata_, {r1, p1, r2}, 3500, 48000);
    EXPECT_EQ(start->GetActionString(), u"Adjust Marker End Point");
    PostAndRoundTrip(start);
    // With the position 3500, r1 ended at 3000 and collapses to a point. r2 ended at 2000 + 3000 =
    // 5000 and keeps that end, which leaves 1500.
    EXPECT_EQ(Rows(Container()), (std::vector<MarkerRow>{{kCue, u"r1", 3500, 0}, {kCue, u"p1", 3500, 0},
                                                         {kCue, u"r2", 3500, 1500}}));
    ASSERT_TRUE(undoer_->Undo());
    // r1 is back at 1000 to 3000 after the undo. Its end stays at 3000, so a start of 500 gives a
    // length of 2500.
    PostAndRoundTrip(new app::MarkerStartPointSetAction(metadata_, {r1}, 500, 48000));
    EXPECT_EQ(Rows(Container()).front(), (MarkerRow{kCue, u"r1", 500, 2500}));
}

// The actions are all built before the first one runs, and the loop undoes each before the next is
// posted. Every expected row can therefore be read against the starting rows: a at 1000 for 100, b
// at 2000, c at 9000.
TEST_F(MetadataActions, ShiftsAndDurationChangesGoBothWays)
{
    const auto a = Add(kCue, u"a", 1000, 100);
    const auto b = Add(kCue, u"b", 2000);
    Add(kCue, u"c", 9000); // in none of the lists
    const struct {
        ActionPtr action;
        // The full container after the action, in order of start, so c must show up untouched in
        // each row. Moving b by 8000 takes it to 10000, past c, and the rows swap. A negative
        // amount reverses the direction: left by -500 moves a to 1500, and a decrease by -40
        // lengthens it from 100 to 140.
        std::vector<MarkerRow> expected;
    } rows[] = {
        {new app::MarkerShiftAction(metadata_, app::MarkerShiftAction::kLeft, {a, b}, 500, 48000),
         {{kCue, u"a", 500, 100}, {kCue, u"b", 1500, 0}, {kCue, u"c", 9000, 0}}},
        {new app::MarkerShiftAction(metadata_, app::MarkerShiftAction::kLeft, {a, b}, -500, 48000),
         {{kCue, u"a", 1500, 100}, {kCue, u"b", 2500, 0}, {kCue, u"c", 9000, 0}}},
        {new app::MarkerShiftAction(metadata_, app::MarkerShiftAction::kRight, {b}, 8000, 48000),
         {{kCue, u"a", 1000, 100}, {kCue, u"c", 9000, 0}, {kCue, u"b", 10000, 0}}},
        {new app::MarkerShiftAction(metadata_, static_cast<app::MarkerShiftAction::ActionType>(2), {b}, 8000, 48000),
         {{kCue, u"a", 1000, 100}, {kCue, u"b", 2000, 0}, {kCue, u"c", 9000, 0}}},
        {new app::MarkerDurationShiftAction(metadata_, app::MarkerDurationShiftAction::kIncrease, {a, b}, 50, 48000),
         {{kCue, u"a", 1000, 150}, {kCue, u"b", 2000, 50}, {kCue, u"c", 9000, 0}}},
        {new app::MarkerDurationShiftAction(metadata_, app::MarkerDurationShiftAction::kDecrease, {a}, 40, 48000),
         {{kCue, u"a", 1000, 60}, {kCue, u"b", 2000, 0}, {kCue, u"c", 9000, 0}}},
        {new app::MarkerDurationShiftAction(metadata_, app::MarkerDurationShiftAction::kDecrease, {a}, -40, 48000),
         {{kCue, u"a", 1000, 140}, {kCue, u"b", 2000, 0}, {kCue, u"c", 9000, 0}}},
    };
    for (const auto& row : rows) {
        PostAndRoundTrip(row.action);
        EXPECT_EQ(Rows(Container()), row.expected) << Utf8(row.action->GetActionString());
        // Without this the next row would start from shifted markers and its expected values would
        // be wrong.
        ASSERT_TRUE(undoer_->Undo());
    }
    EXPECT_EQ(rows[0].action->GetActionString(), u"Shift Markers");
    // Index 4 is the first duration action in the table; inserting a row before it means changing
    // this index.
    EXPECT_EQ(rows[4].action->GetActionString(), u"Adjust Marker Duration");
}

TEST_F(MetadataActions, TypeRulesRunOnRedoNeverOnUndo)
{
    // Each action gets a marker of a type the rules change; after the redo the type is put back
    // by hand, and the undo must leave it so.
    const auto target = Add(kCue, u"target", 1000, 1000);
    // Not in the list given to the first two actions, which name only target. Its type still has
    // to change, so the rules run over the whole container and not just over the markers being
    // moved.
    const auto odd = Add(kUnknown, u"odd", 1500, 100);
    const ActionPtr actions[] = {
        new app::MarkerShiftAction(metadata_, app::MarkerShiftAction::kLeft, {target}, 10, 48000),
        new app::MarkerDurationShiftAction(metadata_, app::MarkerDurationShiftAction::kIncrease, {target}, 10, 48000),
        new app::MarkerEndPointSetAction(metadata_, {odd, target}, 5000, 48000),
        new app::MarkerStartPointSetAction(metadata_, {odd, target}, 900, 48000),
    };
    for (const auto& action : actions) {
        // Sets the type again for every action, so a failed expectation in one pass, which does
        // not stop the loop, cannot spoil the next.
        odd->SetMarkerType(kUnknown);
        ASSERT_TRUE(undoer_->PostAction(action));
        EXPECT_EQ(odd->GetMarkerType(), kCue) << Utf8(action->GetActionString());
        odd->SetMarkerType(kUnknown);
        ASSERT_TRUE(undoer_->Undo());
        // Had the undo run the rules, the type would be a cue again.
        EXPECT_EQ(odd->GetMarkerType(), kUnknown) << Utf8(action->GetActionString());
    }
}

// Listeners are told per marker, on the redo and again on the undo. The expected lists compare the
// marker objects in order, so a missing, repeated or extra call fails the test.
TEST_F(MetadataActions, EveryMarkerMoveTellsTheContainerOnRedoAndOnUndo)
{
    const auto a = Add(kTrack, u"a", 1000, 1000);
    const auto b = Add(kTrack, u"b", 4000, 500);
    const auto gone = Add(kTrack, u"gone", 8000, 500);
    // The marker stays alive through the local pointer and is still named in the shift action's
    // list below. The action has to cope with a marker that has left the container.
    Container().RemoveMarkers({gone}); // deleted meanwhile: nobody is told about it
    std::vector<boost::intrusive_ptr<hbe::Marker>> told;
    Container().GetMarkerChangedSignal().connect([&](boost::intrusive_ptr<hbe::Marker> m) { told.push_back(m); });
    boost::intrusive_ptr<hbe::Marker> moved = a->Clone();
    // Changes the clone, which is not in the container, so the marker a keeps its place until the
    // action runs.
    moved->SetStartAndLength(2000, 1000, false);
    struct Row {
        ActionPtr action;
        // The order is that of the list given to the action, not of the starts: the start-point
        // row passes b before a and expects b first, although a starts earlier.
        std::vector<boost::intrusive_ptr<hbe::Marker>> expected; ///< told on the redo, then again on the undo
    };
    const Row rows[] = {
        {new app::MarkerEditAction(metadata_, a, moved, app::MarkerEditAction::kMove, 48000), {a}},
        {new app::MarkerShiftAction(metadata_, app::MarkerShiftAction::kRight, {a, gone, b}, 10, 48000), {a, b}},
        {new app::MarkerDurationShiftAction(metadata_, app::MarkerDurationShiftAction::kIncrease, {b}, 10, 48000), {b}},
        {new app::MarkerEndPointSetAction(metadata_, {a}, 5000, 48000), {a}},
        {new app::MarkerStartPointSetAction(metadata_, {b, a}, 900, 48000), {b, a}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.action->GetActionString()));
        told.clear();
        // Posted directly, because the extra undo and redo of a round trip would add their own
        // calls to the list.
        ASSERT_TRUE(undoer_->PostAction(row.action));
        EXPECT_EQ(told, row.expected);
        // Empties the list between the two halves, so the calls of the undo are counted on their
        // own.
        told.clear();
        ASSERT_TRUE(undoer_->Undo());
        EXPECT_EQ(told, row.expected);
    }
}

TEST_F(MetadataActions, TimeReferenceEditUndoesToWhatWasThere)
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata_->GetXmpMetadata();
    int64_t offset = -1;
    // Confirms that the packet starts with no time reference, which the first undo below depends
    // on. The -1 cannot be mistaken for either offset expected later.
    ASSERT_FALSE(xmp->GetBwfTimeOffset(offset));

    ActionPtr action = new app::BwfEditAction(metadata_, 5000);
    EXPECT_EQ(action->GetActionString(), u"Edit Bwf");
    EXPECT_EQ(action->GetActionType(), u"M;SPECIAL_Marker");
    ASSERT_TRUE(undoer_->PostAction(action));
    EXPECT_TRUE(xmp->GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, 5000);
    // A file that had no time reference gets 0 written back, not the reference removed.
    ASSERT_TRUE(undoer_->Undo());
    EXPECT_TRUE(xmp->GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, 0);

    // Written directly, outside the undoer. It is set before the next action is built, so that
    // action finds 1000 as the former value and the undo returns it instead of 0.
    ASSERT_TRUE(xmp->SetBwfTimeOffset(1000));
    PostAndRoundTrip(new app::BwfEditAction(metadata_, 7));
    ASSERT_TRUE(undoer_->Undo());
    EXPECT_TRUE(xmp->GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, 1000);
}

TEST(BwfEditAction, DoesNothingWithoutXmpMetadata)
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    boost::intrusive_ptr<app::MultiUndoer> undoer = new app::MultiUndoer(1000);
    EXPECT_TRUE(undoer->PostAction(new app::BwfEditAction(metadata, 5000)));
    EXPECT_TRUE(undoer->Undo());
    // Unlike the packet replacement, which creates an XMP object when there is none, this action
    // leaves the metadata without one, both when performed and when undone.
    EXPECT_EQ(metadata->GetXmpMetadata(), nullptr);
}

// Builds one or more of each action without posting them. The markers and items are not part of
// the metadata, and the XMP update even gets a null packet, so constructors must not rely on
// finding their targets there.
TEST(MetadataActionKinds, EveryActionIsPlaybackSafeAndTyped)
{
    using namespace app;
    const char16_t* const kMarker = u"M;SPECIAL_Marker";
    const char16_t* const kDialog = u"M;Dialog";
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    const auto m = M(kCue, u"a", 0, 10);
    const hbe::MarkerList markers{m};
    // One item, whose list is reused below. Rows that need a plural name pass the same item twice,
    // which works because the name depends on the number of entries and not on distinct items.
    const hbe::PlayListItemList items{new hbe::PlayListItem(m, 1)};
    const struct {
        ActionPtr action;
        const char16_t* type;
        const char16_t* name;
    } rows[] = {
        {new XmpReplaceAction(metadata, "", u"X"), kDialog, u"X"},
        {new XmpUpdateAction(nullptr, {}, {}, {}, {}, {}), kDialog, u"Metadata Change"},
        {new BwfEditAction(metadata, 0), kMarker, u"Edit Bwf"},
        {new MarkerAddDeleteAction(metadata, MarkerAddDeleteAction::kAdd, markers, kCue), kMarker, u"Add Cue Marker"},
        {new MarkerShiftAction(metadata, MarkerShiftAction::kLeft, markers, 1, 0), kMarker, u"Shift Markers"},
        {new MarkerDurationShiftAction(metadata, MarkerDurationShiftAction::kIncrease, markers, 1, 0), kMarker,
         u"Adjust Marker Duration"},
        {new MarkerEditAction(metadata, m, m->Clone(), MarkerEditAction::kEdit, 0), kMarker, u"Edit Marker"},
        {new MarkerEditAction(metadata, m, m->Clone(), MarkerEditAction::kMove, 0), kMarker, u"Move Marker"},
        {new MarkerEndPointSetAction(metadata, markers, 0, 0), kMarker, u"Adjust Marker End Point"},
        {new MarkerStartPointSetAction(metadata, markers, 0, 0), kMarker, u"Adjust Marker End Point"},
        {new PlayListAddAction(metadata, items, -1), kMarker, u"Add Item to Playlist"},
        {new PlayListAddAction(metadata, {items[0], items[0]}, -1), kMarker, u"Add Items to Playlist"},
        {new PlayListAddAction(metadata, hbe::IndexedPlayListMap{{0, items[0]}, {4, items[0]}}), kMarker,
         u"Add Items to Playlist"},
        {new PlayListRemoveAction(metadata, items), kMarker, u"Delete Playlist Item"},
        {new PlayListRemoveAction(metadata, {items[0], items[0]}), kMarker, u"Delete Playlist Items"},
        {new PlayListMoveItemsAction(metadata, items, 0), kMarker, u"Change Playlist Order"},
        {new PlayListReorderAction(metadata, items, PlayListReorderAction::kUp), kMarker, u"Change Playlist Order"},
        {new PlayListItemEditAction(metadata, items[0], 3), kMarker, u"Edit Playlist Item"},
    };
    for (const auto& row : rows) {
        // Asked of each finished action, so a new action type belongs in this table too; its row
        // checks playback safety, type and name together.
        EXPECT_TRUE(app::IsPlaybackSafe(row.action)) << Utf8(row.name);
        EXPECT_TRUE(row.action->IsUndoable());
        EXPECT_FALSE(row.action->IsMergeable());
        EXPECT_EQ(row.action->GetActionType(), row.type) << Utf8(row.name);
        EXPECT_EQ(row.action->GetActionString(), row.name);
        // Building an action must not perform it; that is left to the undoer.
        EXPECT_FALSE(row.action->IsDone());
    }
}

// ---- Playlist actions

class PlayListActions : public MetadataActionFixture {
protected:
    void SetUp() override
    {
        // The base part has to come first, since Add and AddItem work on the metadata it sets up.
        MetadataActionFixture::SetUp();
        // Markers a to e start at 0, 1000, 2000, 3000 and 4000, each 500 long, and their items are
        // appended in that order. Item i thus stands at playlist index i, which lets the tests
        // write orders as plain numbers.
        for (int i = 0; i < 5; ++i)
            items_.push_back(AddItem(Add(kCue, std::u16string(1, char16_t(u'a' + i)), 1000 * i, 500)));
    }

    /// The playlist as indexes of the five items.
    std::vector<int> Order()
    {
        std::vector<int> order;
        // Matches by address. An item that is not one of the five is left out without notice, so
        // tests that add other items compare ItemOrder() directly.
        for (const auto* item : ItemOrder())
            for (int i = 0; i < int(items_.size()); ++i)
                if (items_[i].get() == item)
                    order.push_back(i);
        return order;
    }

    // Keeps the order of the indexes as given, which lets a test hand items over out of playlist
    // order. The indexes must lie between 0 and 4; they are not checked.
    hbe::PlayListItemList Pick(std::initializer_list<int> indexes)
    {
        hbe::PlayListItemList picked;
        for (int i : indexes)
            picked.push_back(items_[i]);
        return picked;
    }

    // Holds a reference to each item, so the objects outlive their removal from the playlist and
    // can still be compared by address.
    hbe::PlayListItemList items_;
};

TEST_F(PlayListActions, MovesCountTheTargetWithoutTheMovedItems)
{
    const struct {
        // The numbers behind each braced list live as long as rows, because the lists are
        // initialised directly inside it. Pick can therefore still read them in the loop.
        std::initializer_list<int> moved;
        // An index into the playlist as it is before the move, with the moved items still counted;
        // -1 stands for the end.
        int32_t target;
        std::vector<int> expected;
    } rows[] = {
        {{0, 1}, 3, {2, 0, 1, 3, 4}},  // the target 3 lowered to 1: the items go to 1 and 2
        {{0, 1}, 0, {0, 1, 2, 3, 4}},  // where they are already
        {{3, 4}, 0, {3, 4, 0, 1, 2}},
        {{0, 1}, -1, {2, 3, 4, 0, 1}}, // after the last: 5 lowered by 2
        {{1, 0}, 3, {2, 0, 1, 3, 4}},  // given out of order, placed in playlist order
        {{4, 1}, 0, {1, 4, 0, 2, 3}},
        {{0, 1}, 9, {2, 3, 4, 0, 1}},  // beyond the end: taken as the end
        {{3, 4}, -7, {3, 4, 0, 1, 2}}, // below -1: taken as the start
    };
    for (const auto& row : rows) {
        PostAndRoundTrip(new app::PlayListMoveItemsAction(metadata_, Pick(row.moved), row.target));
        EXPECT_EQ(Order(), row.expected) << "target " << row.target;
        // Brings back the order 0 to 4 that the next row's target and expectation assume.
        ASSERT_TRUE(undoer_->Undo());
        EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

TEST_F(PlayListActions, AddsAtFixedPositions)
{
    // Keep three of the five, then append two: they go to 3 and 4, and undo takes exactly those.
    Playlist().RemovePlayListItems({{3, items_[3]}, {4, items_[4]}});
    // New items on markers that already have one: a playlist may hold several items for the same
    // marker, so only the address tells x from items_[0].
    boost::intrusive_ptr<hbe::PlayListItem> x = new hbe::PlayListItem(items_[0]->GetMarker(), 2);
    boost::intrusive_ptr<hbe::PlayListItem> y = new hbe::PlayListItem(items_[1]->GetMarker(), 3);
    PostAndRoundTrip(new app::PlayListAddAction(metadata_, {x, y}, -1));
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{items_[0].get(), items_[1].get(), items_[2].get(),
                                                                  x.get(), y.get()}));
    ASSERT_TRUE(undoer_->Undo());

    // The playlist is back to three items, so position 1 lies inside it and the second and third
    // item move up by one.
    PostAndRoundTrip(new app::PlayListAddAction(metadata_, {x}, 1));
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{items_[0].get(), x.get(), items_[1].get(),
                                                                  items_[2].get()}));
    ASSERT_TRUE(undoer_->Undo());

    // The map's keys are positions in the finished playlist. x goes in at 1, giving 0, x, 1, 2,
    // and then y at 3, giving 0, x, 1, y, 2. Inserting y first would leave it last, at 4, after x
    // had pushed it on.
    PostAndRoundTrip(new app::PlayListAddAction(metadata_, hbe::IndexedPlayListMap{{1, x}, {3, y}}));
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{items_[0].get(), x.get(), items_[1].get(), y.get(),
                                                                  items_[2].get()}));
}

TEST_F(PlayListActions, RemovedItemsGoBackWhereTheyWere)
{
    // Given with the later item first. The undo has to insert by ascending position: 1 and then 3
    // into 0, 2, 4 restores the order, while 3 first would end as 0, 1, 2, 4, 3.
    PostAndRoundTrip(new app::PlayListRemoveAction(metadata_, Pick({3, 1})));
    EXPECT_EQ(Order(), (std::vector<int>{0, 2, 4}));
    ASSERT_TRUE(undoer_->Undo());
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(PlayListActions, ReordersMoveOnePlace)
{
    // Items 2 and 3 each pass item 1, although 3 is given first. Taken in the given order, 3 would
    // swap with 2 and then 2 with 3, and nothing would have moved.
    PostAndRoundTrip(new app::PlayListReorderAction(metadata_, Pick({3, 2}), app::PlayListReorderAction::kUp));
    EXPECT_EQ(Order(), (std::vector<int>{0, 2, 3, 1, 4}));
    ASSERT_TRUE(undoer_->Undo());
    // Two separate items: 0 swaps with 1, and 2 swaps with 3.
    PostAndRoundTrip(new app::PlayListReorderAction(metadata_, Pick({0, 2}), app::PlayListReorderAction::kDown));
    EXPECT_EQ(Order(), (std::vector<int>{1, 0, 3, 2, 4}));
}

TEST_F(PlayListActions, LoopCountsIncludingZero)
{
    // Set directly to a count other than the 1 an item gets by default here, so the undo is seen
    // to restore the item's own value.
    items_[2]->SetNumLoops(4);
    const MetadataState after = PostAndRoundTrip(new app::PlayListItemEditAction(metadata_, items_[2], 0));
    // A loop count of 0 is a valid value that is stored as it is, not a request to remove the item
    // or to use 1.
    EXPECT_EQ(after.items[2].second, 0u);
    ASSERT_TRUE(undoer_->Undo());
    EXPECT_EQ(items_[2]->GetNumLoops(), 4u);
}

} // namespace
