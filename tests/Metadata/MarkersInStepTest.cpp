// Markers built from RIFF chunks, AIFF chunks and the XMP packet when a file opens, the cue copies
// of cart markers, and the markers written back into packet and chunks.
#include <gtest/gtest.h>

#include "Metadata/Metadata.h"
#include "MetadataTestSupport.h"
#include "hbe/MarkerChunks.h"

namespace {

using namespace metadatatest;
using app::Metadata;

// Writes marker lists into RIFF chunks, AIFF chunks and an XMP packet, lets a Metadata read them,
// and compares the resulting container and playlist with rows spelled out in the test. Opened is
// the usual way in: it appends the packet, initializes the metadata and then makes it ready, in
// that order. The tests that update from or into the packet set up a Metadata by hand instead, and
// the last one reads its results back with the Extract functions, the counterparts of the Insert
// functions used for input.
constexpr auto kCue = hbe::kMarkerType_Cue;
constexpr auto kTrack = hbe::kMarkerType_Track;
constexpr auto kCart = hbe::kMarkerType_Cart;
constexpr auto kSubclip = hbe::kMarkerType_Subclip;

// The list is not in start order: by start it reads riff[2], riff[0], riff[1]. riff[1], the range
// from 5000 to 7000, is the marker that playlist items point to, so a test calls this once and
// uses the same list for markers and items.
hbe::MarkerList RiffMarkers()
{
    return {M(kCue, u"intro", 1000), M(kCue, u"verse", 5000, 2000), M(kTrack, u"track 1", 0)};
}

/// A metadata opened from `resources` plus a packet with `xmpMarkers`, made ready at 48 kHz.
boost::intrusive_ptr<Metadata> Opened(hbe::MetadataResourceList resources, const hbe::MarkerList& xmpMarkers)
{
    // The list is a by-value parameter, so the caller's own list does not gain the packet.
    resources.push_back(XmpResource(Packet(xmpMarkers)));
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    // A fatal ASSERT needs a void function, and this one returns a pointer; a failed Initialize is
    // therefore recorded and the steps below still run.
    EXPECT_TRUE(metadata->Initialize(resources, true));
    metadata->SetReadyForUse(48000);
    return metadata;
}

// Name and type decide, not position: the packet's cue "intro" at 9999 gives way to the RIFF one
// at 1000. Three RIFF markers and four of the packet's five make the seven rows expected.
TEST(MetadataMarkers, RiffMarkersWinOverXmpMarkersOfTheSameNameAndType)
{
    const hbe::MarkerList riff = RiffMarkers();
    hbe::MetadataResourceList resources;
    ASSERT_TRUE(hbe::InsertMarkersIntoRiffData(resources, riff, {new hbe::PlayListItem(riff[1], 4)}));
    const auto metadata = Opened(resources, {
        M(kCue, u"intro", 9999),      // same name and type elsewhere: left out
        M(kTrack, u"intro", 1000),    // same name, other type: kept
        M(kCue, u"outro", 9000),      // kept
        M(kCart, u"verse", 5000),     // secondary: always added
        M(kSubclip, u"intro", 1000),  // secondary: always added
    });
    // At equal starts the RIFF marker stands first, then the packet's track, then the secondary
    // types, as at 1000. The parentheses around the vector keep the commas inside its braces from
    // splitting the macro's arguments.
    EXPECT_EQ(Rows(*metadata->GetMarkerContainer()), (std::vector<MarkerRow>{
                                                         {kTrack, u"track 1", 0, 0},
                                                         {kCue, u"intro", 1000, 0},
                                                         {kTrack, u"intro", 1000, 0},
                                                         {kSubclip, u"intro", 1000, 0},
                                                         {kCue, u"verse", 5000, 2000},
                                                         {kCart, u"verse", 5000, 0},
                                                         {kCue, u"outro", 9000, 0},
                                                     }));
    // The loop count 4 was stored only in the RIFF chunks, so this shows that the item was rebuilt
    // from them and tied to the "verse" range.
    EXPECT_EQ(Items(metadata->GetPlayList()), (decltype(Items(metadata->GetPlayList())){{u"verse", 5000, 4}}));
    EXPECT_TRUE(metadata->GetXmpMetadata()->IsReadyForUse());
}

// Here the packet wins and the AIFF copy yields, and only when name and start both agree. Of four
// AIFF and five packet markers just one is dropped, which leaves eight rows.
TEST(MetadataMarkers, AiffMarkersKnownToThePacketAreLeftOut)
{
    hbe::MetadataResourceList resources;
    ASSERT_TRUE(hbe::InsertMarkersIntoAiffData(resources, {M(kCue, u"same", 4800), M(kCue, u"moved", 100),
                                                           M(kCue, u"aiff only", 7000), M(kCue, u"renamed", 300)}));
    const auto metadata = Opened(resources, {
        M(kCue, u"same", 4800),       // the AIFF copy is dropped
        M(kCue, u"moved", 200),       // differs in position: both kept
        M(kCue, u"other", 300),       // at the start of "renamed", another name: both kept
        M(kTrack, u"disc", 0),        // CD-track markers come from the packet
        M(kCart, u"cart", 50),
    });
    EXPECT_EQ(Rows(*metadata->GetMarkerContainer()), (std::vector<MarkerRow>{
                                                         {kTrack, u"disc", 0, 0},
                                                         {kCart, u"cart", 50, 0},
                                                         {kCue, u"moved", 100, 0},
                                                         {kCue, u"moved", 200, 0},
                                                         {kCue, u"other", 300, 0},
                                                         {kCue, u"renamed", 300, 0},
                                                         {kCue, u"same", 4800, 0},
                                                         {kCue, u"aiff only", 7000, 0},
                                                     }));
}

// The AIFF marker shares neither name nor start with a RIFF marker, so its absence comes from the
// chunk being passed over and not from a duplicate check.
TEST(MetadataMarkers, AiffMarkersAreNotReadBesideRiffMarkers)
{
    hbe::MetadataResourceList resources;
    const hbe::MarkerList riff = RiffMarkers();
    ASSERT_TRUE(hbe::InsertMarkersIntoRiffData(resources, riff, {}));
    ASSERT_TRUE(hbe::InsertMarkersIntoAiffData(resources, {M(kCue, u"aiff", 42)}));
    const auto metadata = Opened(resources, {});
    EXPECT_EQ(Rows(*metadata->GetMarkerContainer()), Rows(hbe::MarkerList{riff[2], riff[0], riff[1]}));
}

// The first call happens inside Opened. Carts are added without a duplicate check, so a second
// build would show up as another "cart" in the count.
TEST(MetadataMarkers, ASecondSetReadyForUseBuildsNothing)
{
    const hbe::MarkerList riff = RiffMarkers();
    hbe::MetadataResourceList resources;
    ASSERT_TRUE(hbe::InsertMarkersIntoRiffData(resources, riff, {new hbe::PlayListItem(riff[1], 2)}));
    const auto metadata = Opened(resources, {M(kCart, u"cart", 10)});
    const auto rows = Rows(*metadata->GetMarkerContainer());
    const auto items = Items(metadata->GetPlayList());
    // Three RIFF markers and the packet's cart; the count of 5 further down is this plus the
    // marker added by hand.
    ASSERT_EQ(rows.size(), 4u);

    // Only the marker-type rules run again.
    auto odd = M(hbe::MarkerType(16), u"odd", 20000);
    metadata->GetMarkerContainer()->AddMarkers({odd});
    metadata->SetReadyForUse(48000);
    EXPECT_EQ(metadata->GetMarkerContainer()->GetAllMarkers().size(), 5u);
    // A type value outside the known ones is turned into a cue, and the marker object itself is
    // changed, as the pointer held here sees it.
    EXPECT_EQ(odd->GetMarkerType(), kCue);
    EXPECT_EQ(Items(metadata->GetPlayList()), items);
}

// A cue goes when it starts exactly where a cart does and its name opens with a timer digit, a
// colon and a blank. At 48000 only "3: at the cart" fits: "3:" and "3:no blank" lack the blank,
// and 9 is no timer digit. At 200 both candidates go and the third cart finds none left. Twelve
// markers minus three give nine rows.
TEST(MetadataMarkers, ACartMarkerRemovesOneTimerCueAtItsStart)
{
    const auto metadata = Opened({}, {
        M(kCart, u"cart A", 48000),
        M(kCue, u"3: at the cart", 48000),
        M(kCue, u"3: elsewhere", 96000),
        M(kCue, u"3:no blank", 48000),
        M(kCue, u"9: not a timer", 48000),
        M(kCue, u"3:", 48000),
        // Two carts at one start take up to two candidates, the earlier first.
        M(kCart, u"cart B", 200),
        M(kCart, u"cart C", 200),
        M(kCart, u"cart D", 200),
        M(kCue, u"1: first", 200),
        M(kCue, u"8: second", 200),
        M(kSubclip, u"4: not a cue", 200),
    });
    EXPECT_EQ(Rows(*metadata->GetMarkerContainer()), (std::vector<MarkerRow>{
                                                         {kCart, u"cart B", 200, 0},
                                                         {kCart, u"cart C", 200, 0},
                                                         {kCart, u"cart D", 200, 0},
                                                         {kSubclip, u"4: not a cue", 200, 0},
                                                         {kCue, u"3:no blank", 48000, 0},
                                                         {kCue, u"9: not a timer", 48000, 0},
                                                         {kCue, u"3:", 48000, 0},
                                                         {kCart, u"cart A", 48000, 0},
                                                         {kCue, u"3: elsewhere", 96000, 0},
                                                     }));
}

// One marker in the container is enough to hold back the packet's cues and tracks, while carts
// still come in.
TEST(MetadataMarkers, UpdateMarkersFromXmpAddsPrimaryOnlyToAnEmptyContainer)
{
    const std::string packet = Packet({M(kCue, u"cue", 100), M(kTrack, u"track", 0), M(kCart, u"cart", 50)});

    boost::intrusive_ptr<Metadata> fresh = new Metadata;
    fresh->UpdateMarkersFromXMP(48000); // no XMP metadata: nothing
    EXPECT_TRUE(fresh->GetMarkerContainer()->Empty());
    ASSERT_TRUE(fresh->InitializeXmp(packet));
    fresh->UpdateMarkersFromXMP(48000);
    EXPECT_EQ(Rows(*fresh->GetMarkerContainer()),
              (std::vector<MarkerRow>{{kTrack, u"track", 0, 0}, {kCart, u"cart", 50, 0}, {kCue, u"cue", 100, 0}}));

    boost::intrusive_ptr<Metadata> filled = new Metadata;
    ASSERT_TRUE(filled->InitializeXmp(packet));
    // This cue matches nothing in the packet by name or start, so "cue" and "track" stay out
    // because the container is filled and not because they are duplicates.
    filled->GetMarkerContainer()->AddMarkers({M(kCue, u"mine", 10)});
    filled->UpdateMarkersFromXMP(48000);
    EXPECT_EQ(Rows(*filled->GetMarkerContainer()),
              (std::vector<MarkerRow>{{kCue, u"mine", 10, 0}, {kCart, u"cart", 50, 0}}));
}

TEST(MetadataMarkers, UpdateXmpFromMarkersWritesPacketAndChunks)
{
    const hbe::MarkerList edited{M(kCue, u"cue", 4800), M(kSubclip, u"clip", 9600, 4800), M(kTrack, u"cd", 0)};
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    const auto unrelated = Buffer("unrelated chunk");
    // The list holds no packet, yet the metadata has an XMP part afterwards, which the reads below
    // depend on. The bare metadata at the end skips this call and has none.
    ASSERT_TRUE(metadata->Initialize({unrelated}, false));
    metadata->GetMarkerContainer()->AddMarkers(edited);
    metadata->GetPlayList().AddPlayListItems({new hbe::PlayListItem(edited[1], 3)}, -1);
    // The clone has to be taken before the update, as it stands for the resource list without
    // marker chunks.
    boost::intrusive_ptr<Metadata> sharing = metadata->Clone();

    metadata->UpdateXMPFromMarkers(48000);

    hbe::MarkerList primary, secondary;
    metadata->GetXmpMetadata()->GetPrimaryMarkers(primary, 48000);
    metadata->GetXmpMetadata()->GetSecondaryMarkers(secondary, 48000);
    // The cue comes before the track although the track starts at 0: these lists are not ordered
    // by start.
    EXPECT_EQ(Rows(primary), (std::vector<MarkerRow>{{kCue, u"cue", 4800, 0}, {kTrack, u"cd", 0, 0}}));
    EXPECT_EQ(Rows(secondary), (std::vector<MarkerRow>{{kSubclip, u"clip", 9600, 4800}}));

    hbe::MetadataResourceList after;
    metadata->GetUnknownMetadata(after);
    hbe::MarkerList riff, aiff;
    hbe::PlayListItemList items;
    EXPECT_TRUE(hbe::ExtractMarkersFromRiffData(after, riff, items));
    EXPECT_TRUE(hbe::ExtractMarkersFromAiffData(after, aiff));
    // The RIFF chunks carry all three types, subclip and track included; the AIFF chunk below
    // holds the cue alone.
    EXPECT_EQ(Rows(riff), Rows(*metadata->GetMarkerContainer()));
    // Fatal, because the next lines index the first item.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetMarker()->GetName(), u"clip");
    EXPECT_EQ(items[0]->GetNumLoops(), 3u);
    EXPECT_EQ(Rows(aiff), (std::vector<MarkerRow>{{kCue, u"cue", 4800, 0}}));
    // Other resources stay the same objects; the chunks are new ones, so the clone that shares
    // the list's resources sees none of it.
    EXPECT_EQ(after[0], unrelated);
    hbe::MetadataResourceList cloned;
    sharing->GetUnknownMetadata(cloned);
    EXPECT_EQ(cloned.size(), 1u);

    // Without XMP metadata the chunks are still written.
    boost::intrusive_ptr<Metadata> bare = new Metadata;
    bare->GetMarkerContainer()->AddMarkers({M(kCue, u"only", 10)});
    bare->UpdateXMPFromMarkers(48000);
    EXPECT_FALSE(bare->GetXmpMetadata());
    hbe::MetadataResourceList written;
    bare->GetUnknownMetadata(written);
    // The lists still hold the results from above, so the single row expected below also requires
    // that extraction replaces a list's content and does not append to it.
    EXPECT_TRUE(hbe::ExtractMarkersFromRiffData(written, riff, items));
    EXPECT_TRUE(hbe::ExtractMarkersFromAiffData(written, aiff));
    EXPECT_EQ(Rows(riff), (std::vector<MarkerRow>{{kCue, u"only", 10, 0}}));
    EXPECT_EQ(Rows(aiff), Rows(riff));
}

} // namespace
