// The metadata editor: which requests give an action and which give none, the names and kinds of
// what it builds, merges, retypes, playlist edits and the clearing of metadata on Save As; every
// action performed through the undoer and taken back and forth.
#include <gtest/gtest.h>

#include <functional>

#include "ActionTestSupport.h"
#include "Metadata/XmpReplaceAction.h"
#include "Undo/PlaybackSafeAction.h"
#include "zvundo/MultiAction.h"

namespace {

using namespace metadatatest;
using app::Metadata;
using ActionPtr = boost::intrusive_ptr<zvundo::Action>;

// The kinds are bits that can be joined, cue and CD track making the 3 mentioned below. The editor
// works out this mask from the markers it is given, where the action tests pass it by hand.
constexpr auto kCue = hbe::kMarkerType_Cue;
constexpr auto kTrack = hbe::kMarkerType_Track;
constexpr auto kCart = hbe::kMarkerType_Cart;

class MetadataEditorTest : public MetadataActionFixture {
protected:
    void SetUp() override
    {
        MetadataActionFixture::SetUp();
        // Created after the base SetUp, because the editor takes the metadata made there.
        editor_ = new OpenEditor(metadata_);
    }

    boost::intrusive_ptr<OpenEditor> editor_;
};

// Null is the editor's way of saying that there is nothing to do, so a caller has to check the
// result before posting it. The requests only build actions and post none, which lets all rows
// share one unchanged set of markers and items.
TEST_F(MetadataEditorTest, RequestsThatChangeNothingGiveNull)
{
    const auto point = Add(kCue, u"point", 1000);
    const auto range = Add(kCart, u"range", 2000, 500);
    range->SetDescription(u"about");
    // Both items belong to the same range. The first stands at the top of the playlist and the
    // second at the bottom, which the two rows on moving up and down depend on.
    const auto first = AddItem(range, 3), second = AddItem(range, 1);
    const struct {
        const char* what;
        // A deferred call, so each request runs inside the loop and a failure is reported with its
        // own label. The move that passes 7, 8 twice shows that the form with old values compares
        // against those, not against the marker, which is really at 1000.
        std::function<ActionPtr()> request;
    } rows[] = {
        {"same name", [&] { return editor_->CreateMarkerEditNameAction(point, u"point"); }},
        {"same description", [&] { return editor_->CreateMarkerEditDescriptionAction(range, u"about"); }},
        {"same type", [&] { return editor_->CreateMarkerEditTypeAction(range, kCart, 48000); }},
        {"same loop count", [&] { return editor_->CreatePlayListItemEditAction(first, 3); }},
        {"same start and length", [&] { return editor_->CreateMarkerMoveAction(range, 2000, 500, 48000); }},
        {"new place equals old place", [&] { return editor_->CreateMarkerMoveAction(point, 7, 8, 7, 8, 48000); }},
        {"merge of one marker", [&] { return editor_->CreateMarkerMergeAction({point}, 48000); }},
        {"merge of none", [&] { return editor_->CreateMarkerMergeAction({}, 48000); }},
        {"first item cannot move up", [&] { return editor_->CreatePlayListItemsMoveUpAction({first}); }},
        {"last item cannot move down", [&] { return editor_->CreatePlayListItemsMoveDownAction({second}); }},
        {"retype of no markers", [&] { return editor_->CreateMarkersEditTypeAction({}, kCue, 48000); }},
        {"playlist items from points only", [&] { return editor_->CreatePlayListItemsAddAction(hbe::MarkerList{point}, -1); }},
        {"no items to add", [&] { return editor_->CreatePlayListItemsAddAction(hbe::PlayListItemList{}, -1); }},
        {"no items to move", [&] { return editor_->CreatePlayListMoveItemsAction({}, 0); }},
        {"no marker to rename", [&] { return editor_->CreateMarkerEditNameAction(nullptr, u"x"); }},
        {"no marker to move", [&] { return editor_->CreateMarkerMoveAction(nullptr, 1, 1, 48000); }},
        {"no item to edit", [&] { return editor_->CreatePlayListItemEditAction(nullptr, 1); }},
        {"edit without new contents", [&] { return editor_->CreateMarkerEditAction(point, nullptr, 48000); }},
        {"edit without old contents", [&] { return editor_->CreateMarkerEditAction(point, point->Clone(), nullptr, 48000); }},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.request(), nullptr) << row.what;

    // Placed last because it empties the container that the rows above need.
    Container().Clear();
    // Clearing with no markers gives null, whereas a delete request with an empty list gives an
    // action that does nothing, as a later test shows.
    EXPECT_EQ(editor_->CreateMarkerClearAction(), nullptr);
}

// A change of start is a move, even if the length changes with it; a change of length, name or
// type alone is an edit. Where the old place is passed in, the start is compared with that one: 5
// against 1000 is a move, 1000 against 1000 an edit.
TEST_F(MetadataEditorTest, EditsAreNamedAfterWhatChanges)
{
    const auto marker = Add(kCue, u"m", 1000, 100);
    const struct {
        std::function<ActionPtr()> request;
        const char16_t* name;
        std::vector<MarkerRow> expected;
    } rows[] = {
        {[&] { return editor_->CreateMarkerMoveAction(marker, 1000, 300, 48000); }, u"Edit Marker", {{kCue, u"m", 1000, 300}}},
        {[&] { return editor_->CreateMarkerMoveAction(marker, 1200, 100, 48000); }, u"Move Marker", {{kCue, u"m", 1200, 100}}},
        {[&] { return editor_->CreateMarkerMoveAction(marker, 1000, 50, 1000, 100, 48000); }, u"Edit Marker", {{kCue, u"m", 1000, 50}}},
        {[&] { return editor_->CreateMarkerMoveAction(marker, 5, 50, 1000, 100, 48000); }, u"Move Marker", {{kCue, u"m", 5, 50}}},
        {[&] { return editor_->CreateMarkerEditNameAction(marker, u"renamed"); }, u"Edit Marker", {{kCue, u"renamed", 1000, 100}}},
        {[&] { return editor_->CreateMarkerEditTypeAction(marker, kTrack, 48000); }, u"Edit Marker", {{kTrack, u"m", 1000, 100}}},
    };
    for (const auto& row : rows) {
        // Requested only now, after the previous row was undone, so the editor sees the marker in
        // its original state.
        const ActionPtr action = row.request();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->GetActionString(), row.name);
        EXPECT_EQ(action->GetActionType(), u"M;SPECIAL_Marker");
        PostAndRoundTrip(action);
        EXPECT_EQ(Rows(Container()), row.expected) << Utf8(row.name);
        ASSERT_TRUE(undoer_->Undo());
        // Checks the undo and at the same time secures the starting point of the next row.
        EXPECT_EQ(Rows(Container()), (std::vector<MarkerRow>{{kCue, u"m", 1000, 100}}));
    }

    const auto description = editor_->CreateMarkerEditDescriptionAction(marker, u"notes");
    PostAndRoundTrip(description);
    EXPECT_EQ(marker->GetDescription(false), u"notes");
}

TEST_F(MetadataEditorTest, AddAndDeleteNamesAndKinds)
{
    // One marker of each type, so that single deletes get a specific name and deletes of both get
    // the generic one.
    const auto cue = Add(kCue, u"cue", 100);
    const auto track = Add(kTrack, u"track", 200);

    // Clearing cue and CD-track markers: kind 3, the generic name.
    const ActionPtr clear = editor_->CreateMarkerClearAction();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->GetActionString(), u"Delete Markers");
    EXPECT_TRUE(PostAndRoundTrip(clear).markers.empty());
    // Brings both markers back; the delete requests below and the last add count on them being
    // there.
    ASSERT_TRUE(undoer_->Undo());

    const ActionPtr none = editor_->CreateMarkerDeleteAction(hbe::MarkerList{});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetActionString(), u"Delete Marker");
    const MetadataState before = StateOf(*metadata_);
    // The empty delete can be posted like any other action and must leave markers, items and
    // packet as they were.
    EXPECT_EQ(PostAndRoundTrip(none), before);

    // Here the results are only asked for their names and then released, so both markers stay in
    // the container.
    EXPECT_EQ(editor_->CreateMarkerDeleteAction(track)->GetActionString(), u"Delete CD Track Marker");
    EXPECT_EQ(editor_->CreateMarkerDeleteAction(hbe::MarkerList{cue, track})->GetActionString(), u"Delete Markers");

    // Made without adding it to the container; it gets there when the action is performed, and
    // lands last because 5000 is after 200.
    const auto newTrack = M(kTrack, u"new track", 5000);
    const ActionPtr add = editor_->CreateMarkerAddAction(newTrack, 48000);
    EXPECT_EQ(add->GetActionString(), u"Add CD Track Marker");
    PostAndRoundTrip(add);
    EXPECT_EQ(Rows(Container()).back(), (MarkerRow{kTrack, u"new track", 5000, 0}));
    EXPECT_EQ(editor_->CreateMarkerAddAction(hbe::MarkerList{M(kCue, u"a", 1), M(kCue, u"b", 2)}, 48000)->GetActionString(),
              u"Add Cue Markers");
}

// The markers are taken in order of start. Each one that ends before the next start is stretched
// to reach it, and a point at the end of the list disappears since it has served as an end. With
// exactly two markers, a range at the end is swallowed as well: 1000 to 5000 + 2000 gives a length
// of 6000. With three, a range at the end stays as it is.
TEST_F(MetadataEditorTest, MergesReachTheNextMarker)
{
    using Setup = std::vector<std::tuple<const char16_t*, int64_t, int64_t>>;
    const struct {
        const char* what;
        Setup markers;
        // For the two markers at one start, a is stretched to 10 and neither marker at 10 remains,
        // so no row of length 0 is left over. A range that already passes the next start, 0 to 50
        // against 10, is not cut short.
        std::vector<MarkerRow> expected;
    } rows[] = {
        {"two points", {{u"a", 1000, 0}, {u"b", 5000, 0}}, {{kCue, u"a", 1000, 4000}}},
        {"a point and a range", {{u"a", 1000, 0}, {u"b", 5000, 2000}}, {{kCue, u"a", 1000, 6000}}},
        {"three points", {{u"a", 0, 0}, {u"b", 10, 0}, {u"c", 20, 0}}, {{kCue, u"a", 0, 10}, {kCue, u"b", 10, 10}}},
        {"last a range", {{u"a", 0, 0}, {u"b", 10, 0}, {u"c", 20, 10}},
         {{kCue, u"a", 0, 10}, {kCue, u"b", 10, 10}, {kCue, u"c", 20, 10}}},
        {"two at one start", {{u"a", 0, 0}, {u"b", 10, 0}, {u"c", 10, 0}}, {{kCue, u"a", 0, 10}}},
        {"given out of order", {{u"c", 20, 0}, {u"a", 0, 0}, {u"b", 10, 0}}, {{kCue, u"a", 0, 10}, {kCue, u"b", 10, 10}}},
        {"a range reaching further keeps its length", {{u"a", 0, 50}, {u"b", 10, 0}, {u"c", 20, 0}},
         {{kCue, u"a", 0, 50}, {kCue, u"b", 10, 10}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows are not undone at the end of the loop, so the container is emptied here instead.
        Container().Clear();
        hbe::MarkerList given;
        // Markers are added and handed over in the order listed. For the out-of-order row the
        // merge has to sort by start itself.
        for (const auto& [name, start, length] : row.markers)
            given.push_back(Add(kCue, name, start, length));
        const ActionPtr merge = editor_->CreateMarkerMergeAction(given, 48000);
        ASSERT_NE(merge, nullptr);
        EXPECT_EQ(merge->GetActionString(), u"Merge Markers");
        EXPECT_EQ(merge->GetActionType(), u"M;SPECIAL_Marker");
        PostAndRoundTrip(merge);
        // The names show which markers survive: the earlier of a pair is kept and extended, the
        // later one goes.
        EXPECT_EQ(Rows(Container()), row.expected);
    }
}

TEST_F(MetadataEditorTest, RetypeGroupsOnlyTheMarkersThatChange)
{
    const auto a = Add(kCue, u"a", 0), b = Add(kCue, u"b", 10);
    const ActionPtr same = editor_->CreateMarkersEditTypeAction({a, b}, kCue, 48000);
    // Unlike the request for a single marker, which gives null when the type is the same, a
    // request for several gives an empty group. Callers cannot use null to find out whether any
    // type changed.
    ASSERT_NE(same, nullptr);
    auto* group = dynamic_cast<zvundo::MultiAction*>(same.get());
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->empty());
    EXPECT_EQ(same->GetActionString(), u"Edit Markers");
    EXPECT_EQ(same->GetActionType(), u"M;SPECIAL_Marker");
    // Holds for a group with nothing in it, so the group is playback safe by itself and not
    // because of the actions inside.
    EXPECT_TRUE(app::IsPlaybackSafe(same));

    const auto c = Add(kTrack, u"c", 20);
    const ActionPtr mixed = editor_->CreateMarkersEditTypeAction({a, c}, kTrack, 48000);
    // Marker c is a track already, so only a gets an edit of its own.
    EXPECT_EQ(dynamic_cast<zvundo::MultiAction*>(mixed.get())->size(), 1u);
    PostAndRoundTrip(mixed);
    EXPECT_EQ(Rows(Container()), (std::vector<MarkerRow>{{kTrack, u"a", 0, 0}, {kCue, u"b", 10, 0}, {kTrack, u"c", 20, 0}}));
}

// The two items start in the order i1, i2. The add and the loop edit are undone again, while the
// three moves build on each other.
TEST_F(MetadataEditorTest, PlaylistEdits)
{
    const auto r1 = Add(kCue, u"r1", 0, 100), r2 = Add(kCue, u"r2", 200, 100), p = Add(kCue, u"p", 400);
    const auto i1 = AddItem(r1), i2 = AddItem(r2);

    // Only the ranges give items, one loop each, at the index asked.
    const ActionPtr add = editor_->CreatePlayListItemsAddAction(hbe::MarkerList{p, r2}, 0);
    ASSERT_NE(add, nullptr);
    const MetadataState added = PostAndRoundTrip(add);
    ASSERT_EQ(added.items.size(), 3u);
    // The item for r2 stands at index 0 with one loop. The point p, first in the list, gave no
    // item and took up no position.
    EXPECT_EQ(Items(Playlist()).front(), (std::tuple<std::u16string, int64_t, uint32_t>{u"r2", 200, 1}));
    ASSERT_TRUE(undoer_->Undo());

    PostAndRoundTrip(editor_->CreatePlayListItemEditAction(i2, 0));
    EXPECT_EQ(i2->GetNumLoops(), 0u);
    ASSERT_TRUE(undoer_->Undo());

    // Each step starts from the result of the one before: down gives i2, i1, up gives i1, i2, and
    // the move to -1, the end, gives i2, i1 again.
    PostAndRoundTrip(editor_->CreatePlayListItemsMoveDownAction({i1}));
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{i2.get(), i1.get()}));
    PostAndRoundTrip(editor_->CreatePlayListItemsMoveUpAction({i1}));
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{i1.get(), i2.get()}));
    PostAndRoundTrip(editor_->CreatePlayListMoveItemsAction({i1}, -1));
    EXPECT_EQ(ItemOrder(), (std::vector<const hbe::PlayListItem*>{i2.get(), i1.get()}));

    const ActionPtr removeNone = editor_->CreatePlayListItemsRemoveAction({});
    // Removing no items gives an action without effect, while adding or moving none gives null.
    // The state is recorded after the moves above, so it reflects the playlist as it is now.
    ASSERT_NE(removeNone, nullptr);
    const MetadataState before = StateOf(*metadata_);
    EXPECT_EQ(PostAndRoundTrip(removeNone), before);
    PostAndRoundTrip(editor_->CreatePlayListItemsRemoveAction({i1, i2}));
    EXPECT_TRUE(ItemOrder().empty());
}

// With no markers to delete there is no need for a group, and the editor returns the packet
// replacement itself. Name and type must be the same as for the group, so the history shows one
// entry either way.
TEST_F(MetadataEditorTest, RedactionWithoutMarkersReplacesThePacketAlone)
{
    ASSERT_TRUE(metadata_->GetXmpMetadata()->SetArtist(u"Someone"));
    const ActionPtr redact = editor_->CreateMetadataRedactAction();
    ASSERT_NE(dynamic_cast<app::XmpReplaceAction*>(redact.get()), nullptr);
    EXPECT_EQ(redact->GetActionString(), u"Clear Metadata on Save As");
    EXPECT_EQ(redact->GetActionType(), u"M;Dialog");
    PostAndRoundTrip(redact);
}

TEST_F(MetadataEditorTest, RedactionClearsPacketAndMarkersAndUndoesByteExact)
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata_->GetXmpMetadata();
    ASSERT_TRUE(xmp->SetArtist(u"Someone"));
    ASSERT_TRUE(xmp->SetBwfTimeOffset(4800));
    Add(kCue, u"a", 100);
    // A range with an item of two loops, so the redaction also has a playlist to clear and the
    // undo a loop count to restore.
    AddItem(Add(kTrack, u"b", 200, 300), 2);
    const MetadataState original = StateOf(*metadata_);

    const ActionPtr redact = editor_->CreateMetadataRedactAction();
    auto* group = dynamic_cast<zvundo::MultiAction*>(redact.get());
    ASSERT_NE(group, nullptr);
    // One part replaces the packet and the other deletes the markers; the playlist needs none of
    // its own, since items leave together with their markers.
    EXPECT_EQ(group->size(), 2u);
    EXPECT_EQ(redact->GetActionString(), u"Clear Metadata on Save As");
    EXPECT_EQ(redact->GetActionType(), u"M;Dialog");

    const MetadataState cleared = PostAndRoundTrip(redact);
    // The cleared packet is compared with that of a newly made object and not with an empty
    // string, because an XMP object without content still has a payload of its own.
    boost::intrusive_ptr<hbe::XmpMetadata> empty = new hbe::XmpMetadata;
    std::string emptyPayload;
    empty->GetPayload(emptyPayload);
    EXPECT_EQ(cleared.payload, emptyPayload);
    EXPECT_TRUE(cleared.markers.empty());
    EXPECT_TRUE(cleared.items.empty());

    ASSERT_TRUE(undoer_->Undo());
    // The recorded state holds the addresses of markers and items as well as their values, so the
    // undo must return the original objects and not equal copies.
    EXPECT_EQ(StateOf(*metadata_), original);
    zvcore::UTF16String artist;
    EXPECT_TRUE(metadata_->GetXmpMetadata()->GetArtist(artist));
    EXPECT_EQ(artist, u"Someone");
}

TEST(MetadataEditorWithoutMetadata, GivesNullFromEveryOperation)
{
    const OpenEditor editor(nullptr);
    // Marker, second marker and item are valid, and the requests ask for real changes, such as 4
    // loops for an item with 1. The null results therefore come from the missing metadata and not
    // from a request without effect.
    const auto m = M(kCue, u"m", 0, 10);
    const hbe::MarkerList markers{m, M(kCue, u"n", 100)};
    const boost::intrusive_ptr<hbe::PlayListItem> item = new hbe::PlayListItem(m, 1);
    const hbe::PlayListItemList items{item};
    const ActionPtr results[] = {
        editor.CreateMarkerAddAction(markers, 48000),
        editor.CreateMarkerAddAction(m, 48000),
        editor.CreateMarkerDeleteAction(markers),
        editor.CreateMarkerDeleteAction(m),
        editor.CreateMarkerClearAction(),
        editor.CreateMarkerEditNameAction(m, u"x"),
        editor.CreateMarkerEditDescriptionAction(m, u"x"),
        editor.CreateMarkerEditTypeAction(m, kTrack, 48000),
        editor.CreateMarkersEditTypeAction(markers, kTrack, 48000),
        editor.CreateMarkerMoveAction(m, 5, 5, 48000),
        editor.CreateMarkerMoveAction(m, 5, 5, 0, 10, 48000),
        editor.CreateMarkerMergeAction(markers, 48000),
        editor.CreateMarkerEditAction(m, m->Clone(), m->Clone(), 48000),
        editor.CreateMarkerEditAction(m, m->Clone(), 48000),
        editor.CreateMarkerShiftLeftAction(markers, 5, 48000),
        editor.CreateMarkerShiftRightAction(markers, 5, 48000),
        editor.CreateMarkerIncreaseDurationAction(markers, 5, 48000),
        editor.CreateMarkerDecreaseDurationAction(markers, 5, 48000),
        editor.CreateMarkerStartPointSetAction(markers, 5, 48000),
        editor.CreateMarkerEndPointSetAction(markers, 5, 48000),
        editor.CreatePlayListItemsAddAction(markers, -1),
        editor.CreatePlayListItemsAddAction(items, -1),
        editor.CreatePlayListItemEditAction(item, 4),
        editor.CreatePlayListItemsRemoveAction(items),
        editor.CreatePlayListItemsMoveUpAction(items),
        editor.CreatePlayListItemsMoveDownAction(items),
        editor.CreatePlayListMoveItemsAction(items, 0),
        editor.CreateMetadataRedactAction(),
        editor.CreateReplaceTimeAction(0, 10, 5, 48000),
        editor.CreateDeleteTimeAction(0, 10, 48000),
        editor.CreateInsertTimeAction(0, 10, 48000),
        editor.CreateCropAction(10, 10, 100, 48000),
        editor.CreateStretchTimeAction(0, 10, 20, 48000),
        editor.CreateResampleAction(10, 20, true, 48000),
    };
    // The number in the message counts from 0 in the order of the list above: 0 is the add of
    // several markers, 4 the clear, 11 the merge. A failed check does not end the loop, so one run
    // reports every operation that returns an action.
    for (size_t i = 0; i < std::size(results); ++i)
        EXPECT_EQ(results[i], nullptr) << "operation " << i;
}

} // namespace
