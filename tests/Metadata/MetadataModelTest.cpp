// The metadata model: filling from resources, caching resources beyond the media file, sizes,
// clones and the forwarders to the XMP metadata.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "MetadataTestSupport.h"
#include "TempFolders.h"
#include "hbe/MetadataResourceFile.h"

namespace {

using namespace metadatatest;
using app::Metadata;

// Gives an empty string both when there is no XMP metadata and when the packet supplies no title,
// so a test that must tell the two apart checks GetXmpMetadata() first.
std::u16string TitleOf(const Metadata& metadata)
{
    std::u16string title;
    if (metadata.GetXmpMetadata())
        metadata.GetXmpMetadata()->GetAudioTitle(title);
    return title;
}

TEST(Metadata, FreshMetadataHasMarkersAndPlaylistButNoXmp)
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    // ASSERT instead of EXPECT, because the next line calls through this pointer and a null one
    // would crash the test program.
    ASSERT_TRUE(metadata->GetMarkerContainer());
    EXPECT_TRUE(metadata->GetMarkerContainer()->Empty());
    EXPECT_EQ(metadata->GetPlayList().Size(), 0u);
    EXPECT_FALSE(metadata->GetXmpMetadata());
    EXPECT_EQ(metadata->GetEstimatedSize(), 0);

    // The forwarders have nothing to forward to: defined answers, no crash.
    EXPECT_EQ(metadata->GetXMPMetaRef(), nullptr);
    // With no XMP metadata the flag has nowhere to go. It is dropped, not remembered, so
    // IsReadOnly() still answers false afterwards.
    metadata->SetReadOnly(true);
    EXPECT_FALSE(metadata->IsReadOnly());
    EXPECT_EQ(metadata->GetReadyForUseSampleRate(), 0);
    // Being ready is a state of the metadata, not of the packet: the sample rate is recorded and
    // cloned, while no XMP metadata comes into being as a side effect.
    metadata->SetReadyForUse(48000);
    EXPECT_FALSE(metadata->GetXmpMetadata());
    EXPECT_EQ(metadata->GetReadyForUseSampleRate(), 48000) << "the markers are ready all the same";
    EXPECT_EQ(metadata->Clone()->GetReadyForUseSampleRate(), 48000);

    // The playlist follows the container from the start: items leave with their markers.
    auto m = M(hbe::kMarkerType_Cue, u"range", 10, 20);
    metadata->GetMarkerContainer()->AddMarkers({m});
    metadata->GetPlayList().AddPlayListItems({new hbe::PlayListItem(m, 2)}, -1);
    // The playlist is not told of the removal directly. Its item disappears because it refers to a
    // marker that left the container.
    metadata->GetMarkerContainer()->RemoveMarkers({m});
    EXPECT_EQ(metadata->GetPlayList().Size(), 0u);
}

TEST(Metadata, InitializeXmpAndFromFileMakeTheXmpMetadataFirst)
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    // InitializeXmp has to create the XMP metadata here, since a new Metadata has none to read the
    // packet into.
    EXPECT_TRUE(metadata->InitializeXmp(Packet({}, 48000, u"Given")));
    ASSERT_TRUE(metadata->GetXmpMetadata());
    EXPECT_EQ(TitleOf(*metadata), u"Given");
    // The forwarder must hand out the very reference the XMP metadata holds. Once that object
    // exists, SetReadOnly takes effect too, unlike on a bare Metadata.
    EXPECT_EQ(metadata->GetXMPMetaRef(), metadata->GetXmpMetadata()->GetXMPMetaRef());
    metadata->SetReadOnly(true);
    EXPECT_TRUE(metadata->IsReadOnly());

    // A WAV file with a packet, written here.
    hvtest::TempDir temp;
    const std::string packet = Packet({}, 48000, u"From the file");
    // RIFF stores sizes with the low byte first. Shifting by 0, 8, 16 and 24 bits gives that order
    // on any host: 300, which is 0x12C, becomes 2C 01 00 00.
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += char((v >> (8 * i)) & 0xFF);
    };
    std::string body = "WAVE";
    // Appends one RIFF chunk: a four-character id, the size, the bytes. Chunks start at even
    // offsets, so an odd payload gets a zero byte that the size does not count: 5 bytes are stored
    // with size 5 but take up 6.
    auto chunk = [&](const char* id, const std::string& bytes) {
        body += id;
        le32(body, uint32_t(bytes.size()));
        body += bytes;
        if (bytes.size() & 1)
            body += '\0';
    };
    // The length 16 has to be given: the literal contains zero bytes, and a string built from the
    // pointer alone would end at the first of them, after one byte.
    chunk("fmt ", std::string("\x01\x00\x01\x00\x80\xBB\x00\x00\x00\x77\x01\x00\x02\x00\x10\x00", 16));
    chunk("_PMX", packet);
    chunk("data", std::string(8, '\0'));
    std::string file = "RIFF";
    // The RIFF size covers "WAVE" and the chunks but not the 8 bytes of "RIFF" and the size field,
    // which is why the body is built first and measured here.
    le32(file, uint32_t(body.size()));
    hvtest::WriteFile(temp / "with packet.wav", file + body);

    boost::intrusive_ptr<Metadata> fromFile = new Metadata;
    // Starts as true so that the check for false proves the call wrote it.
    bool unreadable = true;
    EXPECT_TRUE(fromFile->InitializeFromFile(zvcore::UTF8to16((temp / "with packet.wav").string()), unreadable));
    EXPECT_FALSE(unreadable);
    EXPECT_EQ(TitleOf(*fromFile), u"From the file");

    // A file that is not there makes the call fail, yet the metadata still ends up with an XMP
    // metadata, so code that goes on after the failure finds one.
    boost::intrusive_ptr<Metadata> missing = new Metadata;
    EXPECT_FALSE(missing->InitializeFromFile(zvcore::UTF8to16((temp / "none.wav").string()), unreadable));
    EXPECT_TRUE(missing->GetXmpMetadata());
}

TEST(Metadata, InitializeXmpFromASavedPacketCopiesItEvenWhenReadOnly)
{
    // The packet a save wrote, taken as it is: the same packet as from its text, and a copy (a
    // later edit of the saved one does not reach it), a read-only packet included.
    boost::intrusive_ptr<Metadata> saved = new Metadata;
    ASSERT_TRUE(saved->InitializeXmp(Packet({}, 48000, u"Saved")));
    // The text is taken once, before the loop, and serves both passes as the reference for what
    // the saved packet held.
    std::string text;
    saved->GetXmpMetadata()->GetPayload(text);
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        boost::intrusive_ptr<Metadata> copy = new Metadata, parsed = new Metadata;
        // The target already holds another title, so the copy has to replace existing content and
        // not merely fill an empty packet.
        ASSERT_TRUE(copy->InitializeXmp(Packet({}, 48000, u"Before")));
        // Set before the copy is made: the flag guards against edits, but InitializeXmp replaces
        // the whole packet and must succeed regardless.
        copy->SetReadOnly(readOnly);
        ASSERT_TRUE(copy->InitializeXmp(*saved->GetXmpMetadata()));
        // Goes through the text overload, so comparing the two payloads checks copying an object
        // against parsing its text.
        ASSERT_TRUE(parsed->InitializeXmp(text));
        std::string a, b;
        copy->GetXmpMetadata()->GetPayload(a);
        parsed->GetXmpMetadata()->GetPayload(b);
        EXPECT_EQ(a, b);
        EXPECT_EQ(TitleOf(*copy), u"Saved");
        // If the copy shared its packet with the saved metadata, this edit would show up in the
        // copy's title on the next line.
        ASSERT_TRUE(saved->GetXmpMetadata()->SetAudioTitle(u"Edited later"));
        EXPECT_EQ(TitleOf(*copy), u"Saved");
        // Puts the title back for the second pass. Otherwise that pass would copy "Edited later"
        // and no longer match the text taken before the loop.
        ASSERT_TRUE(saved->GetXmpMetadata()->SetAudioTitle(u"Saved"));
    }
}

TEST(Metadata, InitializeKeepsTheOtherResourcesAndReadsThePacket)
{
    // Kept as pointers so the checks below can compare identity: Initialize has to keep these same
    // objects, not copies of them.
    const auto a = Buffer("first"), b = Buffer("second");
    const std::string packet = Packet({}, 48000, u"Packet title");

    // One row per resource list. An empty title means no title was read, and kept is the number of
    // resources that remain beyond the packets.
    struct Case {
        const char* what;
        hbe::MetadataResourceList resources;
        bool readXmp;
        bool result;
        std::u16string title;
        size_t kept;
    };
    // A packet resource of 100 bytes whose reading breaks at offset 50. The concrete pointer is
    // needed to set failAt before it is converted to the base type.
    auto failing = [&] {
        boost::intrusive_ptr<PatternResource> r = new PatternResource(100, hbe::MetadataResource::GetXmpMetadataResourceID());
        r->failAt = 50;
        return boost::intrusive_ptr<hbe::MetadataResource>(r);
    };
    // A packet resource that merely declares a size, for sizes nobody could allocate.
    auto declared = [](int64_t size) {
        return boost::intrusive_ptr<hbe::MetadataResource>(
            new PatternResource(size, hbe::MetadataResource::GetXmpMetadataResourceID()));
    };
    // The result stays true while some packet has been read, even if a later one fails; it turns
    // false in the last row, where the sole packet does not parse. The length 9 in the zero-byte
    // row keeps the leading zero and the eight characters after it; without it the appended string
    // would be empty and the row would test an ordinary packet.
    const Case cases[] = {
        {"an empty list gives empty XMP metadata", {}, true, true, u"", 0},
        {"read-XMP false leaves the packet out, keeps the others", {a, XmpResource(packet), b}, false, true, u"", 2},
        {"the packet is read, the others kept in order", {a, XmpResource(packet), b}, true, true, u"Packet title", 2},
        {"a zero byte cuts the packet", {XmpResource(packet + std::string("\0<garbage", 9))}, true, true, u"Packet title", 0},
        {"the last packet that reads wins", {XmpResource(Packet({}, 48000, u"old")), XmpResource(packet)}, true, true,
         u"Packet title", 0},
        {"a packet that fails to read leaves the earlier one", {XmpResource(packet), failing()}, true, true,
         u"Packet title", 0},
        // A damaged file may declare any size: neither is allocated for.
        {"a size of 2^62 does not read", {XmpResource(packet), declared(int64_t(1) << 62)}, true, true, u"Packet title", 0},
        {"a size of -1 does not read", {XmpResource(packet), declared(-1)}, true, true, u"Packet title", 0},
        {"a packet that is no packet fails", {XmpResource("<not xmp")}, true, false, u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boost::intrusive_ptr<Metadata> metadata = new Metadata;
        EXPECT_EQ(metadata->Initialize(c.resources, c.readXmp), c.result);
        // Holds for the failing row as well: after Initialize there is an XMP metadata whatever
        // the result, and with readXmp false too.
        ASSERT_TRUE(metadata->GetXmpMetadata());
        EXPECT_EQ(TitleOf(*metadata), c.title);
        hbe::MetadataResourceList kept;
        metadata->GetUnknownMetadata(kept);
        ASSERT_EQ(kept.size(), c.kept);
        // Every row that keeps two resources lists a before b, so one pair of checks covers both
        // the identity and the order.
        if (c.kept == 2) {
            EXPECT_EQ(kept[0], a);
            EXPECT_EQ(kept[1], b);
        }
    }

    // The list is not cleared first, and the packet is replaced by a new XMP metadata.
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    ASSERT_TRUE(metadata->Initialize({a, XmpResource(packet)}, true));
    // Remembered to compare identity. The second list has no packet, so the title must vanish
    // through a new, empty XMP metadata, not survive in the old one.
    const auto before = metadata->GetXmpMetadata();
    ASSERT_TRUE(metadata->Initialize({b}, true));
    EXPECT_NE(metadata->GetXmpMetadata(), before);
    EXPECT_EQ(TitleOf(*metadata), u"");
    // Filled beforehand to show that GetUnknownMetadata replaces what the caller's list held. The
    // metadata's own list, in contrast, grew from a to a, b over two Initialize calls.
    hbe::MetadataResourceList kept{Buffer("to be replaced")};
    metadata->GetUnknownMetadata(kept);
    EXPECT_EQ(kept, (hbe::MetadataResourceList{a, b}));
}

TEST(Metadata, CachedResourcesGoToMemoryOrAFileBySize)
{
    struct Case {
        int64_t size;
        bool inMemory; // else file-backed
    };
    // The border is 131072 bytes (128 KiB), which still goes to memory; one byte more goes to a
    // file. The last size, 3145735, needs three full pieces and a rest of 7 bytes.
    const Case cases[] = {{0, true}, {1, true}, {131072, true}, {131073, false}, {3 * 1048576 + 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        boost::intrusive_ptr<PatternResource> source = new PatternResource(c.size);
        // Both outputs start with wrong values, so the call has to clear the list and reset the
        // flag itself.
        hbe::MetadataResourceList copies{Buffer("left over")};
        bool tooLarge = true;
        ASSERT_TRUE(Metadata::CreateCachedResourceList({source}, copies, tooLarge));
        EXPECT_FALSE(tooLarge);
        ASSERT_EQ(copies.size(), 1u);
        const auto& copy = *copies[0];
        // The concrete class reveals where the bytes went. The two casts are checked against
        // opposite values, so a copy of some third kind would fail.
        EXPECT_EQ(dynamic_cast<const hbe::MetadataResourceBuffer*>(&copy) != nullptr, c.inMemory);
        EXPECT_EQ(dynamic_cast<const hbe::MetadataResourceFile*>(&copy) != nullptr, !c.inMemory);
        // Type and location hint have to travel with the bytes; 12.5 is the hint the pattern
        // resource reports.
        EXPECT_EQ(copy.GetTypeID(), PatternResource::Type());
        EXPECT_EQ(copy.GetLocationHint(), 12.5);
        EXPECT_TRUE(HoldsPattern(copy, c.size));
        // An in-memory copy takes a single read over the full size. For the empty resource that is
        // still one read, {0, 0}.
        if (c.inMemory) {
            EXPECT_EQ(source->reads, (std::vector<std::pair<int64_t, int64_t>>{{0, c.size}}));
        }
    }
}

TEST(Metadata, LargeResourcesAreCopiedInPiecesOfOneMebibyte)
{
    // 2500000 is two pieces of 1048576 plus 402848, so the last read must be shortened to what is
    // left instead of running past the end.
    boost::intrusive_ptr<PatternResource> source = new PatternResource(2500000);
    hbe::MetadataResourceList copies;
    bool tooLarge = false;
    ASSERT_TRUE(Metadata::CreateCachedResourceList({source}, copies, tooLarge));
    EXPECT_EQ(source->reads,
              (std::vector<std::pair<int64_t, int64_t>>{{0, 1048576}, {1048576, 1048576}, {2097152, 402848}}));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(HoldsPattern(*copies[0], 2500000));
}

TEST(Metadata, CachingStopsAtTheLimitAndAtTheFirstFailure)
{
    // 100 MiB is still copied; one byte more is left out and reported.
    boost::intrusive_ptr<PatternResource> limit = new PatternResource(104857600);
    boost::intrusive_ptr<PatternResource> over = new PatternResource(104857601);
    boost::intrusive_ptr<PatternResource> huge = new PatternResource(int64_t(1) << 62);
    boost::intrusive_ptr<PatternResource> small = new PatternResource(10);
    hbe::MetadataResourceList copies;
    bool tooLarge = false;
    // The oversized resource comes first to show that it is skipped and does not stop the loop:
    // the result stays true, and limit and small are still copied.
    ASSERT_TRUE(Metadata::CreateCachedResourceList({over, limit, huge, small}, copies, tooLarge));
    EXPECT_TRUE(tooLarge);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->GetSize(), 104857600);
    // 104857600 bytes are exactly 100 pieces of 1048576, with no empty read at the end. The two
    // left out are turned away by their declared size, before any read.
    EXPECT_EQ(limit->reads.size(), 100u);
    EXPECT_TRUE(over->reads.empty());
    EXPECT_TRUE(huge->reads.empty());
    // Checks just the last 16 bytes of the large copy. tail[15] is offset 104857584 + 15 =
    // 104857599, the last valid one.
    std::vector<unsigned char> tail(16);
    ASSERT_TRUE(copies[0]->ReadBytes(104857600 - 16, 16, tail.data()));
    EXPECT_EQ(tail[15], PatternByte(104857599));
    EXPECT_TRUE(HoldsPattern(*copies[1], 10));

    // A read that fails (in memory, in a file-backed copy, or a negative size) ends the list
    // there; the copies made before it stay.
    struct Case {
        const char* what;
        int64_t size;
        int64_t failAt;
    };
    // Offset 1500000 lies in the second piece (1048576 to 2097151), so that copy fails after its
    // first piece has already been read.
    const Case failures[] = {{"small", 100, 40}, {"file-backed, second piece", 2500000, 1500000}, {"negative size", -1, -1}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        boost::intrusive_ptr<PatternResource> bad = new PatternResource(f.size);
        bad->failAt = f.failAt;
        copies.clear();
        tooLarge = true;
        // Being too large and being unreadable are treated differently: over is skipped and
        // flagged, bad ends the list. The second small would make the count 2 if copying went on
        // after the failure.
        EXPECT_FALSE(Metadata::CreateCachedResourceList({small, over, bad, small}, copies, tooLarge));
        EXPECT_TRUE(tooLarge);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(HoldsPattern(*copies[0], 10));
    }

    // The flag is still true from the loop and the list is filled again, so an empty input has to
    // reset both.
    copies = {small};
    EXPECT_TRUE(Metadata::CreateCachedResourceList({}, copies, tooLarge));
    EXPECT_TRUE(copies.empty());
    EXPECT_FALSE(tooLarge);
}

TEST(Metadata, EstimatedSizeAddsThePacketAndTheResources)
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    // No packet is read, but Initialize still creates an XMP metadata, which the next line needs.
    // The resources add 5 + 100 = 105 bytes.
    metadata->Initialize({Buffer("12345"), Buffer(std::string(100, 'x'))}, false);
    const int64_t packet = metadata->GetXmpMetadata()->GetEstimatedSize();
    EXPECT_EQ(metadata->GetEstimatedSize(), packet + 105);

    boost::intrusive_ptr<Metadata> onlyPacket = new Metadata;
    onlyPacket->Initialize({XmpResource(Packet({}, 48000, u"Some title"))}, true);
    EXPECT_GT(onlyPacket->GetXmpMetadata()->GetEstimatedSize(), 0);
    EXPECT_EQ(onlyPacket->GetEstimatedSize(), onlyPacket->GetXmpMetadata()->GetEstimatedSize());

    // Resources with damaged sizes neither lower the sum nor overflow it.
    boost::intrusive_ptr<Metadata> damaged = new Metadata;
    // The size -1 counts as nothing, leaving 5 and not 4.
    damaged->Initialize({Buffer("12345"), new PatternResource(-1)}, false);
    EXPECT_EQ(damaged->GetEstimatedSize(), damaged->GetXmpMetadata()->GetEstimatedSize() + 5);
    // Initialize appends, so the sum now runs over 5, -1 and twice INT64_MAX. It has to stop at
    // INT64_MAX, as a plain signed addition would overflow.
    damaged->Initialize({new PatternResource(INT64_MAX), new PatternResource(INT64_MAX)}, false);
    EXPECT_EQ(damaged->GetEstimatedSize(), INT64_MAX);
}

TEST(Metadata, CloneIsIndependentAndNeverLosesAResource)
{
    boost::intrusive_ptr<Metadata> source = new Metadata;
    boost::intrusive_ptr<PatternResource> failing = new PatternResource(50);
    failing->failAt = 3;
    // One resource for each way a clone can treat it: small enough for memory, large enough for a
    // file, a huge size, a negative size, a failing read, one byte above the limit, and a good one
    // last to show that the failures before it do not end the copying.
    const hbe::MetadataResourceList resources{
        Buffer("chunk"), new PatternResource(131073), new PatternResource(int64_t(1) << 62), new PatternResource(-1),
        failing, new PatternResource(104857601), Buffer("last")};
    ASSERT_TRUE(source->Initialize(resources, true));
    source->GetXmpMetadata()->SetAudioTitle(u"Source");
    auto range = M(hbe::kMarkerType_Cue, u"range", 100, 50);
    auto cart = M(hbe::kMarkerType_Cart, u"cart", 100);
    source->GetMarkerContainer()->AddMarkers({range, cart});
    source->GetPlayList().AddPlayListItems({new hbe::PlayListItem(range, 3)}, -1);

    boost::intrusive_ptr<Metadata> copy = source->Clone();
    ASSERT_TRUE(copy->GetXmpMetadata());
    EXPECT_NE(copy->GetXmpMetadata(), source->GetXmpMetadata());
    EXPECT_EQ(TitleOf(*copy), u"Source");
    // The title is changed on the clone and checked on the source, since a shared packet would let
    // an edit on either side reach the other.
    copy->GetXmpMetadata()->SetAudioTitle(u"Copy");
    EXPECT_EQ(TitleOf(*source), u"Source");

    // What can be copied is copied; what cannot (too large, unreadable) is shared, in place.
    hbe::MetadataResourceList copied;
    copy->GetUnknownMetadata(copied);
    ASSERT_EQ(copied.size(), resources.size());
    // Runs parallel to resources: positions 2 to 5 hold the four that cannot be copied. The
    // comparison below is by pointer, so true means the same object.
    const bool shared[] = {false, false, true, true, true, true, false};
    for (size_t i = 0; i < resources.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copied[i] == resources[i], shared[i]);
        EXPECT_EQ(copied[i]->GetSize(), resources[i]->GetSize());
        EXPECT_EQ(copied[i]->GetTypeID(), resources[i]->GetTypeID());
    }
    EXPECT_TRUE(HoldsPattern(*copied[1], 131073));
    // The titles differ by now, so the packet's share is subtracted on both sides and the sums of
    // the resources are compared.
    EXPECT_EQ(copy->GetEstimatedSize() - copy->GetXmpMetadata()->GetEstimatedSize(),
              source->GetEstimatedSize() - source->GetXmpMetadata()->GetEstimatedSize());

    // Markers and playlist are copies: edits of the clone leave the source alone.
    EXPECT_EQ(Rows(*copy->GetMarkerContainer()), Rows(*source->GetMarkerContainer()));
    EXPECT_EQ(Items(copy->GetPlayList()), Items(source->GetPlayList()));
    // Both markers start at 100 and keep the order in which they were added, so element 0 is the
    // range and element 1 the cart.
    const auto copyMarkers = copy->GetMarkerContainer()->GetAllMarkers();
    copyMarkers[0]->SetName(u"renamed");
    copy->GetMarkerContainer()->RemoveMarkers({copyMarkers[1]});
    copy->GetPlayList().AddPlayListItems({new hbe::PlayListItem(copyMarkers[0], 9)}, -1);
    EXPECT_EQ(Rows(*source->GetMarkerContainer()),
              (std::vector<MarkerRow>{{hbe::kMarkerType_Cue, u"range", 100, 50}, {hbe::kMarkerType_Cart, u"cart", 100, 0}}));
    EXPECT_EQ(Items(source->GetPlayList()), (decltype(Items(source->GetPlayList())){{u"range", 100, 3}}));
    // The clone's playlist follows the clone's container.
    copy->GetMarkerContainer()->RemoveMarkers({copyMarkers[0]});
    // Two items went with that marker: the one with 9 added above and the one cloned with 3. The
    // cloned item can only leave if it refers to the clone's marker and not to the source's.
    EXPECT_EQ(copy->GetPlayList().Size(), 0u);

    boost::intrusive_ptr<Metadata> bare = new Metadata;
    EXPECT_FALSE(bare->Clone()->GetXmpMetadata());
}

TEST(Metadata, EveryEditorIsNewAndHoldsTheMetadata)
{
    boost::intrusive_ptr<Metadata> metadata = new Metadata;
    // The tests below measure against this count, so they do not depend on how many references
    // exist at the start.
    const int32_t before = metadata->RefCount();
    boost::intrusive_ptr<app::MetadataEditor> first = metadata->GetEditor();
    boost::intrusive_ptr<app::MetadataEditor> second = metadata->GetEditor();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Each editor keeps one reference, so a metadata outlives its other owners while an editor is
    // open. Releasing the editors must give both references back, or the metadata would never be
    // freed.
    EXPECT_EQ(metadata->RefCount(), before + 2);
    first.reset();
    second.reset();
    EXPECT_EQ(metadata->RefCount(), before);
}

} // namespace
