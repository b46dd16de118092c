// The property-list form of a metadata: what it holds, what reading it back restores, and the
// crash-recovery road (a fresh metadata restored, then made ready).
#include <gtest/gtest.h>

#include "Constants/PropertyListKeys.h"
#include "Metadata/Metadata.h"
#include "MetadataTestSupport.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

namespace {

using namespace metadatatest;
using app::Metadata;
using zvcore::proplist::PropList;

constexpr auto kCue = hbe::kMarkerType_Cue;
constexpr auto kTrack = hbe::kMarkerType_Track;
constexpr auto kCart = hbe::kMarkerType_Cart;
constexpr auto kSubclip = hbe::kMarkerType_Subclip;

std::vector<std::string> Keys(const PropList& list)
{
    std::vector<std::string> keys;
    list.GetPropertyNames(keys);
    return keys;
}

// The playlist is stored as a flat array of pairs: the marker's position in the container, then
// the item's own number. {1, 7} is an item with number 7 on the second marker.
std::vector<uint32_t> PlayListNumbers(const PropList& list)
{
    std::vector<uint32_t> numbers;
    EXPECT_TRUE(list.GetValue(app::kMetadataKey_PlayList, numbers));
    return numbers;
}

/// A metadata with an empty packet and three markers, the way an opened file has them.
boost::intrusive_ptr<Metadata> WithThreeMarkers()
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    // An empty list with readXmp false still creates the empty XMP metadata that the tests edit
    // and serialize.
    EXPECT_TRUE(metadata->Initialize({}, false));
    // The starts ascend in the order of adding, so "one", "two" and "three" sit at positions 0, 1
    // and 2, which the number pairs in the tests refer to.
    metadata->GetMarkerContainer()->AddMarkers(
        {M(kCue, u"one", 100, 10), M(kCue, u"two", 200, 10), M(kSubclip, u"three", 300, 10)});
    return metadata;
}

// Builds the stored form by hand, without a marker order. The packet is passed through unchecked,
// so a damaged one can be given as well.
PropList ListOf(const std::string& packet, const std::vector<uint32_t>& numbers)
{
    PropList list;
    list.SetValue(app::kMetadataKey_Xmp, packet);
    list.SetValue(app::kMetadataKey_PlayList, numbers);
    return list;
}

// Compared with literals on purpose: a renamed key would still round-trip within one build, but
// lists stored earlier could no longer be read.
TEST(MetadataSerialization, TheKeysAreTheStoredOnes)
{
    EXPECT_EQ(app::kMetadataKey_Xmp, "Xmp");
    EXPECT_EQ(app::kMetadataKey_PlayList, "kPlayList");
    EXPECT_EQ(app::kMetadataKey_MarkerOrder, "kMarkerOrder");
}

TEST(MetadataSerialization, WithoutXmpOnlyThePlayListIsWritten)
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    auto range = M(kCue, u"range", 10, 10);
    metadata->GetMarkerContainer()->AddMarkers({M(kCart, u"cart", 5), range});
    metadata->GetPlayList().AddPlayListItems({new hbe::PlayListItem(range, 7)}, -1);
    PropList list;
    // An entry left from before must be gone afterwards: SerializeOut starts from an empty list
    // instead of adding to the caller's.
    list.SetValue("stale", true);
    metadata->SerializeOut(list, 48000);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"kPlayList"}));
    // The cart at 5 takes position 0 and the range at 10 position 1, hence the pair {1, 7}.
    EXPECT_EQ(PlayListNumbers(list), (std::vector<uint32_t>{1, 7}));
}

TEST(MetadataSerialization, WithoutMarkersThePacketIsStoredUnchanged)
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    // SetReadyForUse is deliberately not called, so the marker is still in the packet alone and
    // the container is empty.
    ASSERT_TRUE(metadata->Initialize({XmpResource(Packet({M(kCue, u"in the packet", 4800)}))}, true));
    std::string before;
    metadata->GetXmpMetadata()->GetPayload(before);
    PropList list;
    metadata->SerializeOut(list, 48000);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"Xmp", "kPlayList"}));
    std::string stored;
    ASSERT_TRUE(list.GetValue(app::kMetadataKey_Xmp, stored));
    // An empty container that was never made ready says nothing about the packet's markers.
    // Writing it into the stored packet would lose the cue at 4800.
    EXPECT_EQ(stored, before);
    EXPECT_TRUE(PlayListNumbers(list).empty());
}

TEST(MetadataSerialization, OnceReadyAnEmptiedContainerStoresAPacketWithoutMarkers)
{
    // Every marker deleted before a crash: the recovery round trip must not bring them back.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only packet" : "editable packet");
        boost::intrusive_ptr<Metadata> metadata = new Metadata;
        ASSERT_TRUE(metadata->Initialize({XmpResource(Packet({M(kCue, u"in the packet", 4800)}))}, true));
        // This fills the container from the packet. From here on the container is what counts, and
        // finding it empty means that the markers were deleted.
        metadata->SetReadyForUse(48000);
        ASSERT_EQ(metadata->GetMarkerContainer()->GetAllMarkers().size(), 1u);
        metadata->GetMarkerContainer()->RemoveMarkers(metadata->GetMarkerContainer()->GetAllMarkers());
        // Set after the deletion, so the second pass has a live packet that still names the marker
        // and cannot be edited; the stored one has to be without it all the same.
        metadata->SetReadOnly(readOnly);

        PropList list;
        metadata->SerializeOut(list, 48000);
        boost::intrusive_ptr<Metadata> restored = new Metadata;
        ASSERT_TRUE(restored->SerializeIn(list));
        // Needed for the check to mean anything: before this call the restored container would be
        // empty even if the stored packet still had the marker.
        restored->SetReadyForUse(48000);
        EXPECT_TRUE(restored->GetMarkerContainer()->GetAllMarkers().empty());
    }
}

TEST(MetadataSerialization, PacketCarriesTheMarkersAndItemsTheirPositions)
{
    auto metadata = WithThreeMarkers();
    const auto markers = metadata->GetMarkerContainer()->GetAllMarkers();
    auto stranger = M(kCue, u"not in the container", 5, 5);
    // The items are out of marker order and include one whose marker has no position in the
    // container, so the stored pairs must follow the playlist's order and skip what cannot be
    // expressed.
    metadata->GetPlayList().AddPlayListItems({new hbe::PlayListItem(markers[2], 1), new hbe::PlayListItem(stranger, 4),
                                              new hbe::PlayListItem(markers[0], 0), new hbe::PlayListItem(markers[1], 3)},
                                             -1);
    // Positions are taken when serializing, not when an item is added: without "two", "three"
    // moves from position 2 to 1. What remains is (1, 1) for "three" and (0, 0) for "one".
    metadata->GetMarkerContainer()->RemoveMarkers({markers[1]});

    PropList list;
    metadata->SerializeOut(list, 48000);
    // The removed marker's item went with it; the stranger's item is left out.
    EXPECT_EQ(PlayListNumbers(list), (std::vector<uint32_t>{1, 1, 0, 0}));
    std::string stored;
    ASSERT_TRUE(list.GetValue(app::kMetadataKey_Xmp, stored));
    // Parses the stored text into a separate XMP metadata, which shows that the markers are in the
    // packet itself. The cue comes back as a primary marker, the subclip as a secondary one.
    boost::intrusive_ptr<hbe::XmpMetadata> readBack = new hbe::XmpMetadata;
    ASSERT_TRUE(readBack->Initialize(stored));
    hbe::MarkerList primary, secondary;
    readBack->GetPrimaryMarkers(primary, 48000);
    readBack->GetSecondaryMarkers(secondary, 48000);
    EXPECT_EQ(Rows(primary), (std::vector<MarkerRow>{{kCue, u"one", 100, 10}}));
    EXPECT_EQ(Rows(secondary), (std::vector<MarkerRow>{{kSubclip, u"three", 300, 10}}));
    // No two markers share a start: their order needs no help.
    EXPECT_FALSE(list.HasProperty(app::kMetadataKey_MarkerOrder));
}

TEST(MetadataSerialization, AReadOnlyPacketStillCarriesTheMarkers)
{
    auto metadata = WithThreeMarkers();
    metadata->SetReadOnly(true);
    // The live packet's text from before serializing, compared at the end to show that the markers
    // were not written into it.
    std::string live;
    metadata->GetXmpMetadata()->GetPayload(live);
    PropList list;
    metadata->SerializeOut(list, 48000);
    std::string stored;
    ASSERT_TRUE(list.GetValue(app::kMetadataKey_Xmp, stored));
    boost::intrusive_ptr<hbe::XmpMetadata> readBack = new hbe::XmpMetadata;
    ASSERT_TRUE(readBack->Initialize(stored));
    hbe::MarkerList primary;
    readBack->GetPrimaryMarkers(primary, 48000);
    // The two cues; the subclip belongs to the secondary markers and is not counted here.
    EXPECT_EQ(primary.size(), 2u);
    // The read-only packet itself is left as it was.
    std::string after;
    metadata->GetXmpMetadata()->GetPayload(after);
    EXPECT_EQ(after, live);
}

TEST(MetadataSerialization, SerializeInResolvesPositionsAgainstTheContainer)
{
    const std::string packet = Packet({}, 48000, u"Restored");
    struct Case {
        const char* what;
        std::vector<uint32_t> numbers;
        bool result;
        std::vector<std::tuple<std::u16string, int64_t, uint32_t>> items;
    };
    // With three markers, {0, 2, 5, 1} gives "one" with number 2, while position 5 does not exist,
    // so the rest is skipped and the result is false. In {0, 2, 1} the last number has no partner
    // and the whole array is ignored, even the valid first pair, without failing. 4294967295, the
    // largest uint32_t, shows that the second number is taken as it is.
    const Case cases[] = {
        {"a position beyond the markers is skipped and fails", {0, 2, 5, 1}, false, {{u"one", 100, 2}}},
        {"an odd count is ignored", {0, 2, 1}, true, {}},
        {"every pair resolves", {2, 0, 1, 4294967295u}, true, {{u"three", 300, 0}, {u"two", 200, 4294967295u}}},
        {"no pairs", {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh metadata for each row, because SerializeIn adds to the playlist and items of
        // earlier rows would pile up.
        auto metadata = WithThreeMarkers();
        EXPECT_EQ(metadata->SerializeIn(ListOf(packet, c.numbers)), c.result);
        EXPECT_EQ(Items(metadata->GetPlayList()), c.items);
        std::u16string title;
        metadata->GetXmpMetadata()->GetAudioTitle(title);
        // The title arrives in every row, the failing one included: a position that does not
        // resolve does not undo the packet.
        EXPECT_EQ(title, u"Restored");
    }
}

TEST(MetadataSerialization, SerializeInFailsOnMissingOrDamagedEntries)
{
    auto metadata = WithThreeMarkers();
    // A marker title: while it can still be read, the failed call has not replaced the packet.
    metadata->GetXmpMetadata()->SetAudioTitle(u"Kept");
    auto titleOf = [&] {
        std::u16string title;
        metadata->GetXmpMetadata()->GetAudioTitle(title);
        return title;
    };

    PropList noPacket;
    noPacket.SetValue(app::kMetadataKey_PlayList, std::vector<uint32_t>{0, 1});
    EXPECT_FALSE(metadata->SerializeIn(noPacket));
    EXPECT_EQ(titleOf(), u"Kept");

    // The key is there but holds a UTF-16 string where a byte string is expected. That has to
    // count as missing, not be converted.
    PropList wrongType;
    wrongType.SetValue(app::kMetadataKey_Xmp, zvcore::UTF16String(u"text of another type"));
    wrongType.SetValue(app::kMetadataKey_PlayList, std::vector<uint32_t>{0, 1});
    EXPECT_FALSE(metadata->SerializeIn(wrongType));
    EXPECT_EQ(titleOf(), u"Kept");

    // Here the entry has the right type but does not parse, and the packet already in place must
    // survive the attempt.
    EXPECT_FALSE(metadata->SerializeIn(ListOf("<not a packet", {0, 1})));
    EXPECT_EQ(titleOf(), u"Kept");

    PropList noPlayList;
    noPlayList.SetValue(app::kMetadataKey_Xmp, Packet({}, 48000, u"New"));
    // The packet is read before the playlist, so this failure comes halfway: the new title is in,
    // but no item is.
    EXPECT_FALSE(metadata->SerializeIn(noPlayList));
    EXPECT_EQ(titleOf(), u"New"); // the packet read before the failure stays
    EXPECT_EQ(metadata->GetPlayList().Size(), 0u);

    // A fresh metadata gets its XMP metadata from the list.
    boost::intrusive_ptr<Metadata> fresh = new Metadata;
    EXPECT_TRUE(fresh->SerializeIn(ListOf(Packet({}, 48000, u"Fresh"), {})));
    ASSERT_TRUE(fresh->GetXmpMetadata());
}

TEST(MetadataSerialization, ARoundTripOnTheSameMetadataAppendsCopies)
{
    auto metadata = WithThreeMarkers();
    const auto markers = metadata->GetMarkerContainer()->GetAllMarkers();
    metadata->GetPlayList().AddPlayListItems({new hbe::PlayListItem(markers[1], 2), new hbe::PlayListItem(markers[0], 1)},
                                             -1);
    // The list holds {1, 2, 0, 1}. Reading it back resolves the pairs against the same container
    // and adds them behind the existing two items, giving four.
    PropList list;
    metadata->SerializeOut(list, 48000);
    EXPECT_TRUE(metadata->SerializeIn(list));
    EXPECT_EQ(Items(metadata->GetPlayList()), (decltype(Items(metadata->GetPlayList())){
                                                  {u"two", 200, 2}, {u"one", 100, 1}, {u"two", 200, 2}, {u"one", 100, 1}}));
    // The container was filled already, so the markers in the stored packet are not added a second
    // time.
    EXPECT_EQ(metadata->GetMarkerContainer()->GetAllMarkers().size(), 3u);
}

TEST(MetadataSerialization, AnEmptyContainerResolvesThePairsWhenItIsMadeReady)
{
    // Stored against three markers; the packet brings back two of them.
    const std::string packet = Packet({M(kCue, u"one", 100, 10), M(kSubclip, u"two", 200, 10)});
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    // The pairs are (1, 3), (0, 2) and (2, 9). With an empty container they cannot be resolved
    // yet, so they are kept for later and the call succeeds, although the third will turn out to
    // name no marker.
    EXPECT_TRUE(metadata->SerializeIn(ListOf(packet, {1, 3, 0, 2, 2, 9})));
    EXPECT_EQ(metadata->GetPlayList().Size(), 0u);
    EXPECT_TRUE(metadata->GetMarkerContainer()->Empty());
    // The packet's markers must enter the container first, then the waiting pairs are resolved.
    // Positions 1 and 0 give "two" with 3 and "one" with 2; position 2 is beyond the two markers
    // and is dropped.
    metadata->SetReadyForUse(48000);
    EXPECT_EQ(Items(metadata->GetPlayList()),
              (decltype(Items(metadata->GetPlayList())){{u"two", 200, 3}, {u"one", 100, 2}}));

    // The pairs are used once: a later SetReadyForUse adds nothing.
    metadata->SetReadyForUse(48000);
    EXPECT_EQ(metadata->GetPlayList().Size(), 2u);

    // A new packet (a fresh Initialize after a failed restore) drops pairs that named the old one.
    boost::intrusive_ptr<Metadata> reset = new Metadata;
    EXPECT_TRUE(reset->SerializeIn(ListOf(packet, {0, 1})));
    // Without this reset the waiting pair (0, 1) would attach itself to "other", which now has
    // position 0 but has nothing to do with the marker the pair was stored for.
    ASSERT_TRUE(reset->Initialize({}, false));
    reset->GetMarkerContainer()->AddMarkers({M(kCue, u"other", 5, 5)});
    reset->SetReadyForUse(48000);
    EXPECT_EQ(reset->GetPlayList().Size(), 0u);
}

TEST(MetadataSerialization, CrashRecoveryBringsBackMarkersAndPlaylistInOrder)
{
    boost::intrusive_ptr<Metadata> source = new Metadata;
    ASSERT_TRUE(source->Initialize({XmpResource(Packet({}, 48000, u"Session take"))}, true));
    source->SetReadyForUse(48000);
    // At 96000 the cart was added before the cue range: in the packet the cue comes first.
    const hbe::MarkerList markers{M(kTrack, u"track", 0),           M(kCue, u"intro", 48000, 24000),
                                  M(kCart, u"cart", 96000),         M(kCue, u"hook", 96000, 4800),
                                  M(kSubclip, u"clip", 144000, 48000), M(kCue, u"tag", 200000, 1000),
                                  M(kCue, u"point", 200000)};
    // Two starts are shared: cart and hook at 96000, tag and point at 200000. Within each pair the
    // container keeps the order of adding, which the packet alone cannot give back.
    source->GetMarkerContainer()->AddMarkers(markers);
    // The order differs from the markers' order and "hook" is used twice with different numbers,
    // so a restore that sorted or merged items would be noticed.
    source->GetPlayList().AddPlayListItems(
        {new hbe::PlayListItem(markers[4], 3), new hbe::PlayListItem(markers[3], 2), new hbe::PlayListItem(markers[1], 1),
         new hbe::PlayListItem(markers[5], 0), new hbe::PlayListItem(markers[3], 4)},
        -1);

    PropList stored;
    source->SerializeOut(stored, 48000);
    // Written here because markers share a start, whereas a container with distinct starts stores
    // no such entry.
    EXPECT_TRUE(stored.HasProperty(app::kMetadataKey_MarkerOrder));
    // Through the text form a recovery file has.
    std::string text;
    zvcore::proplist::utils::WritePropList(stored, text);
    PropList list;
    ASSERT_TRUE(zvcore::proplist::utils::ReadPropList(text, list));

    boost::intrusive_ptr<Metadata> restored = new Metadata;
    ASSERT_TRUE(restored->SerializeIn(list));
    // No item can exist yet: the container is still empty, and the pairs wait until the metadata
    // is made ready.
    EXPECT_EQ(restored->GetPlayList().Size(), 0u);
    restored->SetReadyForUse(48000);

    // Compares whole rows in sequence, so the order at the shared starts is checked along with
    // kinds, names, starts and lengths.
    EXPECT_EQ(Rows(*restored->GetMarkerContainer()), Rows(*source->GetMarkerContainer()));
    EXPECT_EQ(Items(restored->GetPlayList()), Items(source->GetPlayList()));
    std::u16string title;
    restored->GetXmpMetadata()->GetAudioTitle(title);
    EXPECT_EQ(title, u"Session take");

    // An order that does not describe the packet's markers is passed over: the packet's order.
    list.SetValue(app::kMetadataKey_MarkerOrder, std::vector<uint32_t>{kCart, kCue});
    boost::intrusive_ptr<Metadata> misordered = new Metadata;
    ASSERT_TRUE(misordered->SerializeIn(list));
    misordered->SetReadyForUse(48000);
    const auto rows = Rows(*misordered->GetMarkerContainer());
    // Passing over the order must not cost any markers. At 96000 "hook" now precedes "cart", the
    // reverse of the source, which shows that the packet's own order was used.
    ASSERT_EQ(rows.size(), markers.size());
    EXPECT_EQ(std::get<1>(rows[2]), u"hook");
    EXPECT_EQ(std::get<1>(rows[3]), u"cart");
}

} // namespace
