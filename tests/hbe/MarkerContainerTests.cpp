// The marker container and the playlist over it: order, shifts, searches, index maps.
#include <gtest/gtest.h>

#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"

using namespace hbe;

namespace {

// A length of 0 makes a point marker, a positive one a range. Each call makes a new object, and
// the tests tell markers apart by that object, so two markers with equal contents still count as
// different.
boost::intrusive_ptr<Marker> M(int64_t start, int64_t length = 0, const char16_t* name = u"",
                               MarkerType type = kMarkerType_Cue)
{
    return new Marker(type, name, start, length);
}

// The starts in the container's own iteration order, unsorted here, so a comparison with a literal
// list checks the order as well as the values.
std::vector<int64_t> Starts(const MarkerContainer& c)
{
    std::vector<int64_t> starts;
    for (auto it = c.MarkerBegin(); it != c.MarkerEnd(); ++it)
        starts.push_back((*it)->GetStart());
    return starts;
}

// Bare pointers that hold no reference: they compare items by identity and are good only while the
// playlist or the test keeps the items alive.
std::vector<const PlayListItem*> Items(const PlayList& p)
{
    std::vector<const PlayListItem*> items;
    for (auto it = p.GetItemsBegin(); it != p.GetItemsEnd(); ++it)
        items.push_back(it->get());
    return items;
}

TEST(MarkerContainer, KeepsStartOrderWithTiesInAddingOrder)
{
    boost::intrusive_ptr<MarkerContainer> c = new MarkerContainer;
    auto a = M(500, 0, u"a"), b = M(100, 0, u"b"), tie1 = M(300, 0, u"first"), tie2 = M(300, 0, u"second");
    c->AddMarkers({a, b, tie2});
    c->AddMarkers({tie1, a, nullptr}); // a again and a null are passed over
    // The ties at 300 cannot be told apart by their starts, so the two checks below look at the
    // objects: tie2 went in with the first call and tie1 with the second, whatever their names
    // say.
    EXPECT_EQ(Starts(*c), (std::vector<int64_t>{100, 300, 300, 500}));
    auto all = c->GetAllMarkers();
    EXPECT_EQ(all[1], tie2);
    EXPECT_EQ(all[2], tie1);

    // A moved marker takes its new place; at an equal start its adding order decides.
    b->SetStartAndLength(300, 0, false);
    all = c->GetAllMarkers();
    // The first call listed b ahead of tie2, so of the three markers now at 300 the order is b,
    // tie2, tie1.
    EXPECT_EQ(all[0], b);
    a->SetStartAndLength(-50, 10, false); // nothing clamps
    EXPECT_EQ(c->GetAllMarkers().front(), a);
    EXPECT_EQ(a->GetStart(), -50);

    std::vector<MarkerList::value_type> visited;
    c->Traverse([&](const boost::intrusive_ptr<Marker>& m) { visited.push_back(m); }, true, true);
    // The move to -50 also gave a the length 10, which makes it the one range here; b and both
    // ties have length 0 and are passed over.
    EXPECT_EQ(visited, MarkerList{a}); // reverse, ranges only
}

TEST(MarkerContainer, RemovalsAreToldOnceWithAllTheirMarkersAndChangesOnlyForHeldMarkers)
{
    boost::intrusive_ptr<MarkerContainer> c = new MarkerContainer;
    auto a = M(0, 10), b = M(20), kept = M(40), stranger = M(60);
    c->AddMarkers({a, b, kept});
    std::vector<MarkerList> removals;
    MarkerList changed;
    // The handlers append to locals by reference, so each signal leaves one entry and the number
    // of entries tells how often the container spoke.
    c->GetMarkersRemovedSignal().connect([&](MarkerList m) { removals.push_back(m); });
    c->GetMarkerChangedSignal().connect([&](boost::intrusive_ptr<Marker> m) { changed.push_back(m); });

    c->RemoveMarkers({a, stranger, b});
    c->RemoveMarkers({a, stranger}); // none held: nothing to tell
    // One entry for the two calls: the first told a and b together and left out the stranger, the
    // second found nothing to remove and sent no empty list.
    EXPECT_EQ(removals, (std::vector<MarkerList>{MarkerList{a, b}}));
    EXPECT_FALSE(c->HasMarker(a));
    EXPECT_FALSE(c->HasMarker(nullptr));
    EXPECT_TRUE(c->HasMarker(kept));

    c->NotifyMarkerChanged(kept);
    // a was removed above, so its change is not passed on and only kept arrives.
    c->NotifyMarkerChanged(a);
    EXPECT_EQ(changed, MarkerList{kept});

    c->Clear();
    // The second call meets an empty container and must not signal, which is why the removals
    // below end with a single list for kept.
    c->Clear();
    EXPECT_EQ(removals, (std::vector<MarkerList>{MarkerList{a, b}, MarkerList{kept}}));
}

TEST(MarkerContainer, ShiftsGoBothWaysAndSkipMarkersNoLongerHeld)
{
    boost::intrusive_ptr<MarkerContainer> c = new MarkerContainer;
    auto held = M(1000, 200), gone = M(3000);
    c->AddMarkers({held, gone});
    c->RemoveMarkers({gone});
    // Only the held marker moves, 1000 - 400 = 600, and its length stays; the removed one is in
    // the list too but keeps its start of 3000.
    c->ShiftMarkersLeft({held, gone}, 400);
    EXPECT_EQ(held->GetStart(), 600);
    EXPECT_EQ(held->GetLength(), 200);
    EXPECT_EQ(gone->GetStart(), 3000);
    c->ShiftMarkersLeft({held}, -900); // a negative left shift moves right
    EXPECT_EQ(held->GetStart(), 1500);
    c->ShiftMarkersRight({held}, -2000);
    EXPECT_EQ(held->GetStart(), -500);
    // From -500 this gives 1, so that adding INT64_MAX next passes the top of the range by exactly
    // one.
    c->ShiftMarkersRight({held}, 501);
    c->ShiftMarkersRight({held}, INT64_MAX); // saturates instead of wrapping
    EXPECT_EQ(held->GetStart(), INT64_MAX);
    // The negative of INT64_MIN does not fit in an int64_t, so turning this left shift into a
    // right one by negating the amount would overflow. The marker is already at the top and has to
    // stay there.
    c->ShiftMarkersLeft({held}, INT64_MIN);
    EXPECT_EQ(held->GetStart(), INT64_MAX);
}

TEST(MarkerContainer, TypeRulesOnlyMakeUnknownTypesCues)
{
    boost::intrusive_ptr<MarkerContainer> c = new MarkerContainer;
    // The values 0 and 3 are cast in directly and both end up as cues, while the track marker
    // keeps its type and its length.
    auto unknown = M(10, 5, u"", MarkerType(0)), mixed = M(20, 0, u"", MarkerType(3)), track = M(30, 7, u"", kMarkerType_Track);
    c->AddMarkers({unknown, mixed, track});
    c->EnforceMarkerTypeRulesIfNeeded(44100);
    EXPECT_EQ(unknown->GetMarkerType(), kMarkerType_Cue);
    EXPECT_EQ(mixed->GetMarkerType(), kMarkerType_Cue);
    EXPECT_EQ(track->GetMarkerType(), kMarkerType_Track);
    EXPECT_EQ(Starts(*c), (std::vector<int64_t>{10, 20, 30}));
    EXPECT_EQ(track->GetLength(), 7);
}

TEST(MarkerContainer, FindsTheMarkersOverlappingARange)
{
    boost::intrusive_ptr<MarkerContainer> c = new MarkerContainer;
    // Over [1000, 2000): points count from the start up to the end (excluded), ranges when they
    // reach into it; a range ending at 1000 or starting at 2000 does not.
    auto pointBefore = M(999), pointAtStart = M(1000), pointInside = M(1500), pointAtEnd = M(2000);
    auto endsAtStart = M(500, 500), reachesIn = M(500, 501), spans = M(0, 5000), inside = M(1200, 100),
         startsAtEnd = M(2000, 100), reachesOut = M(1999, 10);
    c->AddMarkers({pointBefore, pointAtStart, pointInside, pointAtEnd, endsAtStart, reachesIn, spans, inside,
                   startsAtEnd, reachesOut});
    // The result comes in start order, not adding order. reachesIn covers 500 to 1001 and so gets
    // one sample past 1000, while endsAtStart stops at exactly 1000 and stays out.
    EXPECT_EQ(c->FindMarkersThatOverlapRange(1000, 2000),
              (MarkerList{spans, reachesIn, pointAtStart, inside, pointInside, reachesOut}));
    EXPECT_EQ(c->FindMarkersThatOverlapRange(1000, 2001).size(), 8u); // the end point and the range at 2000
    // The longest marker, spans, ends at 5000, so nothing reaches 6000.
    EXPECT_TRUE(c->FindMarkersThatOverlapRange(6000, 7000).empty());
}

TEST(MarkerContainer, SearchesLookAtStartsAndRangeEndsWhenAsked)
{
    boost::intrusive_ptr<MarkerContainer> c = new MarkerContainer;
    auto range = M(100, 400), point = M(300), late = M(900);
    c->AddMarkers({range, point, late});
    boost::intrusive_ptr<Marker> found;

    // The search looks strictly after the position: from 100 it skips the range that starts there
    // and finds the point at 300. With ends set, the range's end at 100 + 400 = 500 is a candidate
    // as well.
    struct Next {
        int64_t position, limit;
        bool ends;
        int64_t time;
        Marker* marker;
    };
    const Next nexts[] = {
        {0, 1000, false, 100, range.get()},
        {100, 1000, false, 300, point.get()},
        {300, 1000, false, 900, late.get()},
        {300, 1000, true, 500, range.get()}, // the range's end comes first
        {300, 800, false, 800, nullptr},     // past the limit: the limit, no marker
        {900, 2000, true, 2000, nullptr},
    };
    for (const auto& n : nexts) {
        EXPECT_EQ(c->FindTimeOfNextMarker(n.position, n.limit, n.ends, found), n.time) << n.position;
        // The same variable serves all rows, so a row that expects null also checks that the call
        // clears the marker found by the row before.
        EXPECT_EQ(found.get(), n.marker) << n.position;
    }
    // The mirror image, strictly before the position. From 900 the range's end at 500 beats the
    // point at 300 only when ends is set, and with nothing earlier the time is 0 and the marker
    // null.
    struct Prev {
        int64_t position;
        bool ends;
        int64_t time;
        Marker* marker;
    };
    const Prev prevs[] = {
        {1000, false, 900, late.get()},
        {900, true, 500, range.get()},
        {900, false, 300, point.get()},
        {100, true, 0, nullptr},
    };
    for (const auto& p : prevs) {
        EXPECT_EQ(c->FindTimeOfPreviousMarker(p.position, p.ends, found), p.time) << p.position;
        EXPECT_EQ(found.get(), p.marker) << p.position;
    }
    // Of equal times the earlier marker wins.
    auto twin = M(300);
    c->AddMarkers({twin});
    c->FindTimeOfNextMarker(100, 1000, false, found);
    // point and twin both start at 300; point was added first and is the one returned.
    EXPECT_EQ(found, point);
}

// Five ranges at 0, 1000, up to 4000, with one item each, so at the start index i means the same
// marker and item in markers, items, the container and the playlist. GoogleTest builds a new
// fixture for each test, so no changes carry over.
class PlayListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i) {
            markers.push_back(M(1000 * i, 500));
            // The loop counts run from 1 to 5, all different, so a test can tell whether a copied
            // item kept its own.
            items.push_back(new PlayListItem(markers.back(), uint32_t(i + 1)));
        }
        container->AddMarkers(markers);
        playlist->Initialize(items, container);
    }
    // Positions refer to the starting order kept in items, not to where the playlist holds the
    // item now. Order does the same with bare pointers, to compare with Items.
    PlayListItemList Pick(std::initializer_list<int> positions)
    {
        PlayListItemList picked;
        for (int p : positions)
            picked.push_back(items[size_t(p)]);
        return picked;
    }
    std::vector<const PlayListItem*> Order(std::initializer_list<int> positions)
    {
        std::vector<const PlayListItem*> order;
        for (int p : positions)
            order.push_back(items[size_t(p)].get());
        return order;
    }

    boost::intrusive_ptr<MarkerContainer> container = new MarkerContainer;
    boost::intrusive_ptr<PlayList> playlist = new PlayList;
    MarkerList markers;
    PlayListItemList items;
};

TEST_F(PlayListFixture, RemovedMarkersTakeTheirItemsAlong)
{
    // Nothing is called on the playlist itself: it drops the items because the container it was
    // initialized with loses their markers.
    container->RemoveMarkers({markers[1], markers[3]});
    EXPECT_EQ(Items(*playlist), Order({0, 2, 4}));
    container->Clear();
    EXPECT_EQ(playlist->Size(), 0u);
}

TEST_F(PlayListFixture, IndexMapsPutItemsBackWhereTheyWere)
{
    // The ends of the playlist: the first and the last item.
    const IndexedPlayListMap ends = playlist->CreateIndexedPlayListMapFromMarkers({markers[4], markers[0]});
    ASSERT_EQ(ends.size(), 2u);
    // The markers were passed last first, yet the map is keyed by playlist position and so runs
    // from 0 to 4.
    EXPECT_EQ(ends.begin()->first, 0);
    EXPECT_EQ(ends.rbegin()->first, 4);
    playlist->RemovePlayListItems(ends);
    EXPECT_EQ(Items(*playlist), Order({1, 2, 3}));
    // The keys are positions in the full list. With item 0 back at 0 the list has four items, so
    // position 4 is its end again.
    playlist->InsertIndexedPlayListItems(ends);
    EXPECT_EQ(Items(*playlist), Order({0, 1, 2, 3, 4}));
    playlist->InsertIndexedPlayListItems(ends); // already held: no second copy
    EXPECT_EQ(playlist->Size(), 5u);

    // Items to new places, and back with the old map.
    const IndexedPlayListMap old = playlist->CreateIndexedPlayListMapFromPlayListItems(Pick({0, 1}));
    // The keys are places in the finished list: without the two items 2, 3, 4 remain, and the
    // moved ones then follow at 3 and 4.
    playlist->ReorderIndexedPlayListItems({{3, items[0]}, {4, items[1]}});
    EXPECT_EQ(Items(*playlist), Order({2, 3, 4, 0, 1}));
    playlist->ReorderIndexedPlayListItems(old);
    EXPECT_EQ(Items(*playlist), Order({0, 1, 2, 3, 4}));
    EXPECT_EQ(PlayList::IndexedPlayListMapToPlayListItemVector(old), Pick({0, 1}));

    // Positions past the end append.
    playlist->RemovePlayListItems({{0, items[2]}});
    // The removal above went by the item and not by its key: items[2] stood at 2, the key said 0,
    // and items[0] is still in the list.
    playlist->InsertIndexedPlayListItems({{99, items[2]}});
    EXPECT_EQ(Items(*playlist), Order({0, 1, 3, 4, 2}));
}

TEST_F(PlayListFixture, MovesStopAtTheEnds)
{
    EXPECT_FALSE(playlist->CanMoveItemsUp(Pick({0, 2})));
    // Item 0 is already first, so the whole move is refused and item 2 does not move alone either.
    EXPECT_FALSE(playlist->MoveItemsUp(Pick({0, 2})));
    EXPECT_TRUE(playlist->CanMoveItemsUp(Pick({2, 3})));
    // The items are given in reverse, but they keep their playlist order: 2 and 3 each go up one
    // place past 1.
    EXPECT_TRUE(playlist->MoveItemsUp(Pick({3, 2})));
    EXPECT_EQ(Items(*playlist), Order({0, 2, 3, 1, 4}));
    EXPECT_FALSE(playlist->CanMoveItemsDown(Pick({4})));
    EXPECT_TRUE(playlist->MoveItemsDown(Pick({0, 3})));
    // From 0, 2, 3, 1, 4 each picked item goes down one place, 3 past 1 and 0 past 2; they are not
    // drawn together.
    EXPECT_EQ(Items(*playlist), Order({2, 0, 1, 3, 4}));
    boost::intrusive_ptr<PlayListItem> stranger = new PlayListItem(markers[0], 1);
    // The stranger points at a marker the playlist knows, but what counts is whether the item
    // itself is in the list.
    EXPECT_FALSE(playlist->CanMoveItemsDown({stranger}));
    EXPECT_FALSE(playlist->CanMoveItemsUp({}));
}

TEST_F(PlayListFixture, AddsAtAPositionOrAtTheEnd)
{
    // Several items may share one marker. The search below finds all three items of markers[2], in
    // playlist order.
    boost::intrusive_ptr<PlayListItem> x = new PlayListItem(markers[2], 7), y = new PlayListItem(markers[2], 8);
    playlist->AddPlayListItems({x, y}, 1);
    ASSERT_EQ(playlist->Size(), 7u);
    EXPECT_EQ(Items(*playlist)[1], x.get());
    EXPECT_EQ(Items(*playlist)[2], y.get());
    EXPECT_EQ(playlist->FindPlayListItemsFromMarkers({markers[2]}), (PlayListItemList{x, y, items[2]}));

    const PlayListItemList made = PlayList::CreatePlayListItemsFromMarkers({markers[0], M(5), markers[1]});
    ASSERT_EQ(made.size(), 2u); // the point marker gives no item
    EXPECT_EQ(made[1]->GetMarker(), markers[1]);
    EXPECT_EQ(made[1]->GetNumLoops(), 1u);
    playlist->AddPlayListItems(made, -1);
    EXPECT_EQ(Items(*playlist).back(), made[1].get());
}

TEST_F(PlayListFixture, ClonesAreIndependentAndPointAtTheirOwnMarkers)
{
    auto stray = M(42, 10);
    playlist->AddPlayListItems({new PlayListItem(stray, 3)}, -1); // its marker is not in the container
    auto [c2, p2] = CloneMarkerContainerAndPlayList(container, playlist);
    // The original playlist has six items by now; the one for stray is left out, as its marker has
    // no copy to point to.
    ASSERT_EQ(p2->Size(), 5u);
    const MarkerList copies = c2->GetAllMarkers();
    ASSERT_EQ(copies.size(), 5u);
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_NE(copies[i], markers[i]);
        EXPECT_EQ(copies[i]->GetStart(), markers[i]->GetStart());
        // The items were made in start order, so item i of the copy must point at copy i, not at
        // the original marker.
        EXPECT_EQ((*(p2->GetItemsBegin() + std::ptrdiff_t(i)))->GetMarker(), copies[i]);
        EXPECT_EQ((*(p2->GetItemsBegin() + std::ptrdiff_t(i)))->GetNumLoops(), uint32_t(i + 1));
    }
    markers[0]->SetName(u"changed");
    EXPECT_EQ(copies[0]->GetName(), u"");
    // The copy's playlist follows the copy's container, not the original.
    container->RemoveMarkers({markers[1]});
    EXPECT_EQ(p2->Size(), 5u);
    c2->RemoveMarkers({copies[1]});
    EXPECT_EQ(p2->Size(), 4u);

    // Null arguments give an empty container and an empty playlist, not null pointers.
    auto [c3, p3] = CloneMarkerContainerAndPlayList(nullptr, nullptr);
    EXPECT_TRUE(c3->Empty());
    EXPECT_EQ(p3->Size(), 0u);
}

TEST(Marker, ContentsCopyAndClampOnlyWhenAsked)
{
    auto m = M(100, 50, u"name", kMarkerType_Cart);
    m->SetDescription(u"");
    // With true an empty description falls back to the name; with false it is returned as it is.
    EXPECT_EQ(m->GetDescription(true), u"name");
    EXPECT_EQ(m->GetDescription(false), u"");
    auto copy = m->Clone();
    copy->SetStartAndLength(-30, 100, true); // the range keeps its end at 70
    // Clamping cuts off the part before 0: -30 to 70 becomes 0 to 70, so the length shrinks from
    // 100 to 70.
    EXPECT_EQ(copy->GetStart(), 0);
    EXPECT_EQ(copy->GetLength(), 70);
    copy->SetStartAndLength(-30, -5, false);
    EXPECT_EQ(copy->GetStart(), -30);
    // A negative length does not make a range.
    EXPECT_FALSE(copy->IsRange());
    m->SetContents(copy);
    // m stood at 100 and takes over the copy's start, negative as it is, without clamping.
    EXPECT_EQ(m->GetStart(), -30);
    EXPECT_EQ(m->GetMarkerType(), kMarkerType_Cart);
    EXPECT_EQ(m->GetName(), u"name");
}

} // namespace
