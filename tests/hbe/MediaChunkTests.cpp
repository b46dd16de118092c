// The chunks of WAV and AIFF files made by the test: every value reads back, markers round-trip
// through the chunks, and damaged files fail clearly.
#include <gtest/gtest.h>

#include <filesystem>

#include "ChunkFiles.h"
#include "TempFolders.h"
#include "hbe/MarkerChunks.h"
#include "hbe/MediaChunks.h"
#include "hbe/MetadataResourceBuffer.h"
#include "hbe/MetadataResourceFile.h"
#include "hbe/PlayList.h"
#include "hbe/XmpMetadata.h"
#include "xmp/XMPMeta.h"
#include "xmp/XMPNamespaces.h"

using namespace hbe;
using namespace chunktest;

namespace {

// The pointer belongs to the list, so it is good only until the list is read into again. With
// several resources of one type the first wins; with none the result is null.
const MetadataResource* Find(const MetadataResourceList& resources, const zvcore::utility::Guid& type)
{
    for (const auto& r : resources)
        if (r->GetTypeID() == type)
            return r.get();
    return nullptr;
}

TEST(MediaChunks, AWavMadeHereReadsBackEveryValue)
{
    MetadataResourceList resources;
    MediaChunkReport report;
    ASSERT_TRUE(ReadMetadataChunksFromMemory(FullWav(), resources, &report));
    // The message looks at problems.front() only after the check for empty, since front() of an
    // empty vector is undefined.
    EXPECT_FALSE(report.damaged) << (report.problems.empty() ? "" : report.problems.front());

    // One resource per chunk but the audio, in file order, the packet in the XMP chunk's place.
    std::vector<std::string> ids;
    for (const auto& r : resources) {
        ChunkFamily family;
        std::string id;
        // The packet's type stands for no chunk, so the lookup fails and "XMP" is written in its
        // place. A chunk type the lookup failed to know would also show up as "XMP" and break the
        // expected list.
        ids.push_back(GetChunkOfResourceType(r->GetTypeID(), family, id) ? id : "XMP");
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"bext", "cue ", "LIST", "LIST", "plst", "iXML", "XMP", "umid"}));
    // The hint is the offset of the chunk's header: 12 bytes of "RIFF", size and "WAVE", then 8 +
    // 16 bytes of "fmt ", give 36.
    EXPECT_EQ(resources[0]->GetLocationHint(), 36.0); // after the header and "fmt "
    // Three bytes are an odd length, after which RIFF puts a pad byte. That byte must not become
    // part of the resource.
    EXPECT_EQ(Bytes(*resources.back()), "odd");

    MarkerList markers;
    PlayListItemList items;
    // Three kinds of chunk work together here: "cue " gives the positions, the entries of a LIST
    // chunk the names, notes and lengths, and "plst" the playlist items.
    EXPECT_TRUE(ExtractMarkersFromRiffData(resources, markers, items));
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0]->GetName(), u"Intro");
    EXPECT_EQ(markers[0]->GetDescription(false), u"note one");
    EXPECT_EQ(markers[0]->GetStart(), 100);
    EXPECT_FALSE(markers[0]->IsRange());
    EXPECT_EQ(markers[1]->GetName(), u"Verse");
    EXPECT_EQ(markers[1]->GetLength(), 4800);
    EXPECT_EQ(markers[1]->GetMarkerType(), kMarkerType_Cue);
    EXPECT_EQ(markers[2]->GetMarkerType(), kMarkerType_Track);
    ASSERT_EQ(items.size(), 1u); // the segment of an unknown cue is left out
    // This compares addresses: the item has to share the marker object in the list, not hold an
    // equal copy.
    EXPECT_EQ(items[0]->GetMarker(), markers[1]);
    EXPECT_EQ(items[0]->GetNumLoops(), 3u);

    // The packet with the broadcast-wave values and the iXML track list merged in.
    const MetadataResource* xmpResource = Find(resources, MetadataResource::GetXmpMetadataResourceID());
    ASSERT_TRUE(xmpResource);
    boost::intrusive_ptr<XmpMetadata> x = new XmpMetadata;
    ASSERT_TRUE(x->Initialize(Bytes(*xmpResource)));
    zvcore::UTF16String artist;
    EXPECT_TRUE(x->GetArtist(artist));
    EXPECT_EQ(artist, u"Band");
    int64_t offset = 0;
    EXPECT_TRUE(x->GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, 123456789);
    EXPECT_EQ(*xmp::ChildText(x->GetXMPMetaRef()->Root(), xmp::ns::kBWF, "originationDate"), "2024-05-01");
    EXPECT_EQ(*xmp::ChildText(x->GetXMPMetaRef()->Root(), xmp::ns::kBWF, "originationTime"), "12:34:56");
    std::vector<iXMLTrack> tracks;
    ASSERT_TRUE(x->GetiXMLTrackList(tracks));
    EXPECT_EQ(tracks, (std::vector<iXMLTrack>{{0, 1, u"Boom", u"MS-MID"}, {2, 0, u"Lav", u""}}));
}

TEST(MediaChunks, PacketValuesWinOverChunkValues)
{
    // Both sources give the same property with different values, so the result tells which one was
    // used: 5 is from the packet, 99 from the "bext" chunk.
    const std::string packet = XmpPacket(std::string("<bext:timeReference xmlns:bext=\"") + xmp::ns::kBWF +
                                         "\">5</bext:timeReference>");
    MetadataResourceList resources;
    ASSERT_TRUE(ReadMetadataChunksFromMemory(Riff({{"bext", Bext(99, "", "")}, {"_PMX", packet}}), resources));
    boost::intrusive_ptr<XmpMetadata> x = new XmpMetadata;
    ASSERT_TRUE(x->Initialize(Bytes(*Find(resources, MetadataResource::GetXmpMetadataResourceID()))));
    int64_t offset = 0;
    EXPECT_TRUE(x->GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, 5);

    // Without a packet the chunk values make one.
    ASSERT_TRUE(ReadMetadataChunksFromMemory(Riff({{"bext", Bext(99, "", "")}}), resources));
    // The same object is initialized again. Had anything of the first packet stayed, the offset
    // would still be 5.
    ASSERT_TRUE(x->Initialize(Bytes(*Find(resources, MetadataResource::GetXmpMetadataResourceID()))));
    EXPECT_TRUE(x->GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, 99);
    // A file with no metadata at all gets no packet.
    ASSERT_TRUE(ReadMetadataChunksFromMemory(Riff({}), resources));
    // The list held resources from the read before, so this also shows that a read empties the
    // list first.
    EXPECT_TRUE(resources.empty());

    // A chunk's reference past the farthest time a file gives is not taken; its date still is.
    for (const uint64_t reference : {(uint64_t(1) << 53) + 1, uint64_t(INT64_MAX)}) {
        // 2^53 + 1 is the first whole number that a double cannot hold exactly, and INT64_MAX is
        // the top of the signed range. Both lie above the limit, one just barely.
        SCOPED_TRACE(reference);
        ASSERT_TRUE(ReadMetadataChunksFromMemory(Riff({{"bext", Bext(reference, "2024-05-01", "")}}), resources));
        const MetadataResource* made = Find(resources, MetadataResource::GetXmpMetadataResourceID());
        ASSERT_TRUE(made);
        const std::string text = Bytes(*made);
        EXPECT_NE(text.find("2024-05-01"), std::string::npos);
        // The property has to be missing altogether; a clamped or zero value would be found by
        // this search.
        EXPECT_EQ(text.find("timeReference"), std::string::npos);
    }
}

/// Markers through the chunks of a file and back: insert, write the file, read, extract.
TEST(MediaChunks, RiffRoundTripOfARangeACdTrackAndALoopedPlaylist)
{
    // Four markers go in and three come back, in this order. They cover a range with a
    // description, a point with a non-ASCII name, a subclip with an empty name and a start below
    // zero.
    MarkerList markers = {
        new Marker(kMarkerType_Cue, u"range", 1000, 5000, u"about the range"),
        new Marker(kMarkerType_Track, u"track \u00e9", 48000),
        new Marker(kMarkerType_Subclip, u"", 70000, 10),
        new Marker(kMarkerType_Cue, u"negative", -5), // a chunk cannot hold it
    };
    // The range is played twice with different loop counts, 4 and 2, so the order of the items and
    // the count of each one have to survive, not just one entry per marker.
    PlayListItemList items = {new PlayListItem(markers[0], 4), new PlayListItem(markers[2], 1),
                              new PlayListItem(markers[0], 2)};
    MetadataResourceList resources;
    // The list starts with the marker chunks of the full file, so the insertion has something to
    // replace.
    ASSERT_TRUE(ReadMetadataChunksFromMemory(FullWav(), resources));
    const size_t before = resources.size();
    ASSERT_TRUE(InsertMarkersIntoRiffData(resources, markers, items));
    EXPECT_EQ(resources.size(), before); // each marker chunk took its predecessor's place
    // The new "cue " chunk keeps the hint of the old one, which stood right behind "bext": 36 + 8
    // bytes of header + 602 of body = 646.
    EXPECT_EQ(resources[1]->GetLocationHint(), 36.0 + 8 + 602);

    MetadataResourceList reread;
    // The file is built from the resources alone, so whatever is checked below has gone through
    // the bytes of the chunks.
    ASSERT_TRUE(ReadMetadataChunksFromMemory(Riff(ChunksOf(resources, ChunkFamily::Riff)), reread));
    MarkerList back;
    PlayListItemList backItems;
    ASSERT_TRUE(ExtractMarkersFromRiffData(reread, back, backItems));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0]->GetName(), u"range");
    EXPECT_EQ(back[0]->GetStart(), 1000);
    EXPECT_EQ(back[0]->GetLength(), 5000);
    EXPECT_EQ(back[0]->GetDescription(false), u"about the range");
    EXPECT_EQ(back[1]->GetName(), u"track \u00e9");
    EXPECT_EQ(back[1]->GetMarkerType(), kMarkerType_Track);
    EXPECT_EQ(back[1]->GetLength(), 0);
    EXPECT_EQ(back[2]->GetMarkerType(), kMarkerType_Subclip);
    ASSERT_EQ(backItems.size(), 3u);
    EXPECT_EQ(backItems[0]->GetMarker(), back[0]);
    EXPECT_EQ(backItems[0]->GetNumLoops(), 4u);
    EXPECT_EQ(backItems[1]->GetMarker(), back[2]);
    EXPECT_EQ(backItems[2]->GetNumLoops(), 2u);

    // Other LIST chunks stay; no markers remove the marker chunks.
    ASSERT_TRUE(InsertMarkersIntoRiffData(resources, {}, {}));
    // Both lists still hold three entries from the extraction above. They have to be replaced, not
    // added to, for the next check to pass.
    ASSERT_TRUE(ExtractMarkersFromRiffData(resources, back, backItems));
    EXPECT_TRUE(back.empty());
    size_t lists = 0;
    for (const auto& r : resources)
        lists += r->GetTypeID() == GetChunkResourceTypeID(ChunkFamily::Riff, "LIST");
    // The full file has two LIST chunks. The one with the marker texts is gone and the other is
    // left.
    EXPECT_EQ(lists, 1u);
}

TEST(MediaChunks, AiffRoundTripOfARangeAndACdTrackThroughMarkAndXmp)
{
    MarkerList markers = {
        new Marker(kMarkerType_Cue, u"range", 1000, 5000),
        new Marker(kMarkerType_Track, u"cd", 48000),
        new Marker(kMarkerType_Cue, std::u16string(300, u'x'), 7),
    };
    MetadataResourceList resources;
    ASSERT_TRUE(InsertMarkersIntoAiffData(resources, markers));
    boost::intrusive_ptr<XmpMetadata> x = new XmpMetadata;
    // The rate relates frames to times. GetPrimaryMarkers below gets the same 48000, so that a
    // length of 5000 frames comes back as 5000.
    ASSERT_TRUE(x->SetMarkers(markers, 48000));
    std::string packet;
    x->GetPayload(packet);

    std::vector<Chunk> chunks = ChunksOf(resources, ChunkFamily::Aiff);
    // In an AIFF file the packet sits in an "APPL" chunk whose first four bytes name the
    // application, here "XMP ". The reader has to take them off, since Initialize below gets the
    // resource's bytes as the packet.
    chunks.push_back({"APPL", "XMP " + packet});
    for (const char* form : {"AIFF", "AIFC"}) {
        MetadataResourceList reread;
        MediaChunkReport report;
        ASSERT_TRUE(ReadMetadataChunksFromMemory(Aiff(chunks, form), reread, &report)) << form;
        EXPECT_FALSE(report.damaged);
        MarkerList aiff;
        ASSERT_TRUE(ExtractMarkersFromAiffData(reread, aiff));
        ASSERT_EQ(aiff.size(), 2u); // the cue markers; the CD track travels in the packet
        // The order is that of insertion, not of time: the range at 1000 comes before the marker
        // at 7.
        EXPECT_EQ(aiff[0]->GetName(), u"range");
        EXPECT_EQ(aiff[0]->GetStart(), 1000);
        // A name in a "MARK" chunk has a single byte for its length, so 255 of the 300 characters
        // are kept.
        EXPECT_EQ(aiff[1]->GetName(), std::u16string(255, u'x'));

        boost::intrusive_ptr<XmpMetadata> y = new XmpMetadata;
        ASSERT_TRUE(y->Initialize(Bytes(*Find(reread, MetadataResource::GetXmpMetadataResourceID()))));
        MarkerList primary;
        y->GetPrimaryMarkers(primary, 48000);
        ASSERT_EQ(primary.size(), 3u);
        // A "MARK" entry has a position but no length, so the 5000 can come only from the packet.
        // There the cue markers come first and the track last, although it was set second.
        EXPECT_EQ(primary[0]->GetLength(), 5000);
        EXPECT_EQ(primary[2]->GetMarkerType(), kMarkerType_Track);
    }
}

TEST(MediaChunks, Rf64SizesComeFromItsSizeChunk)
{
    const std::string adtl = "adtl" + Sub("labl", Text(1, "far"));
    std::string body = "WAVE";
    std::string ds64;
    // The fields in order: form size (0 until the file is complete), data size 16, sample count 8,
    // and the number of table entries, 1. The entry itself follows as an id and a 64-bit size.
    Le64(ds64, 0), Le64(ds64, 16), Le64(ds64, 8), Le32(ds64, 1);
    ds64 += "LIST";
    Le64(ds64, adtl.size());
    body += Sub("ds64", ds64);
    body += Sub("fmt ", FmtBody());
    body += "data";
    // All bits set in a 32-bit size means that the real size is in "ds64": for "data" in a field
    // of its own, for "LIST" in the table. Taken at face value, it would lead past the end before
    // "cue " is reached.
    Le32(body, 0xFFFFFFFF);
    body += std::string(16, '\0');
    body += Sub("cue ", Cue({{1, 5000000}}));
    body += "LIST";
    Le32(body, 0xFFFFFFFF);
    body += adtl;
    std::string file = "RF64";
    Le32(file, 0xFFFFFFFF);
    file += body;
    // The form size in ds64 covers the file.
    std::string riffSize;
    Le64(riffSize, file.size() - 8);
    // Offset 20 is the first field of the "ds64" body: 4 bytes of "RF64", 4 of size, 4 of "WAVE"
    // and 8 of chunk header. Eight bytes replace eight, so nothing after them moves.
    file.replace(20, 8, riffSize);

    MetadataResourceList resources;
    MediaChunkReport report;
    ASSERT_TRUE(ReadMetadataChunksFromMemory(file, resources, &report));
    EXPECT_FALSE(report.damaged) << (report.problems.empty() ? "" : report.problems.front());
    MarkerList markers;
    PlayListItemList items;
    ASSERT_TRUE(ExtractMarkersFromRiffData(resources, markers, items));
    ASSERT_EQ(markers.size(), 1u);
    // The name shows that the table's size for "LIST" was used, and the start that the 16 bytes of
    // sound were skipped correctly.
    EXPECT_EQ(markers[0]->GetName(), u"far");
    EXPECT_EQ(markers[0]->GetStart(), 5000000);
}

TEST(MediaChunks, DamagedFilesFailClearly)
{
    const std::string wav = FullWav();
    std::string hugeCue = Cue({{1, 1}});
    // Read as little-endian this is 0x0FFFFFFF, a claim of 268435455 cues with the bytes of one
    // behind it.
    hugeCue.replace(0, 4, "\xFF\xFF\xFF\x0F", 4);
    std::string hugePlst = Plst({{1, 1, 1}});
    // The count becomes 65536. The explicit length of 4 is needed because the literal starts with
    // a zero byte, where a C string would end.
    hugePlst.replace(0, 4, "\x00\x00\x01\x00", 4);
    std::string hugeMark;
    Be16(hugeMark, 40000);
    // An "ltxt" entry has 20 bytes of fixed fields; this one has 5 bytes in all.
    std::string badLtxt = "adtl" + Sub("ltxt", "short");
    std::string pastEnd = Riff({{"cue ", Cue({{1, 1}})}});
    // Four bytes past the id lies the size field, which now claims 65536 bytes.
    pastEnd.replace(pastEnd.find("cue ") + 4, 4, "\x00\x00\x01\x00", 4);

    // The return value tells only whether the kind of file was recognized. Damage further in is
    // told by the report, so a damaged WAV file still gives true.
    struct Case {
        const char* why;
        std::string file;
        bool recognized;
    };
    const Case cases[] = {
        {"truncated in a chunk", wav.substr(0, wav.find("_PMX") + 20), true},
        {"truncated in a header", wav.substr(0, wav.find("iXML") + 6), true},
        {"size past the end", pastEnd, true},
        {"huge cue count", Riff({{"cue ", hugeCue}}), true},
        {"huge playlist count", Riff({{"plst", hugePlst}}), true},
        {"broken adtl entry", Riff({{"LIST", badLtxt}}), true},
        {"huge marker count", Aiff({{"MARK", hugeMark}}), true},
        {"short bext", Riff({{"bext", std::string(100, 'x')}}), true},
        {"iXML with a DTD", Riff({{"iXML", "<!DOCTYPE BWFXML [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><BWFXML>&e;</BWFXML>"}}), true},
        {"XMP with a DTD", Riff({{"bext", Bext(1, "", "")}, {"_PMX", "<!DOCTYPE r [<!ENTITY a \"b\">]><r/>"}}), true},
        {"garbage header", Riff({{"\x01\x02\x03\x04", "x"}}), true},
        {"RF64 without its size chunk", "RF64\xFF\xFF\xFF\xFFWAVEfmt " + std::string(20, '\0'), true},
    };
    for (const auto& c : cases) {
        MetadataResourceList resources;
        MediaChunkReport report;
        EXPECT_EQ(ReadMetadataChunksFromMemory(c.file, resources, &report), c.recognized) << c.why;
        EXPECT_TRUE(report.damaged) << c.why;
        EXPECT_FALSE(report.problems.empty()) << c.why;
        // Both extractors run on each list, whichever family it came from, so they also have to
        // cope with lists that have none of their chunks.
        MarkerList markers;
        PlayListItemList items;
        ExtractMarkersFromRiffData(resources, markers, items); // never more than the bytes hold
        ExtractMarkersFromAiffData(resources, markers);
    }

    // The marker readers say when a chunk was damaged and read nothing from it.
    MetadataResourceList resources;
    ReadMetadataChunksFromMemory(Riff({{"cue ", hugeCue}}), resources);
    MarkerList markers;
    PlayListItemList items;
    EXPECT_FALSE(ExtractMarkersFromRiffData(resources, markers, items));
    EXPECT_TRUE(markers.empty());

    // Zero bytes that pad a file to a block size are no damage.
    MediaChunkReport padded;
    std::string withPadding = FullWav() + std::string(4096, '\0');
    std::string formSize;
    Le32(formSize, uint32_t(withPadding.size() - 8));
    // The form size at offset 4 counts all but the first 8 bytes. It is raised so that the zeros
    // lie inside the form, where the reader has to deal with them.
    withPadding.replace(4, 4, formSize);
    ASSERT_TRUE(ReadMetadataChunksFromMemory(withPadding, resources, &padded));
    EXPECT_FALSE(padded.damaged);

    for (const std::string& notMedia : {std::string(), std::string("RIFF\x04\0\0\0AVI "), std::string("ID3\x03")}) {
        MediaChunkReport report;
        EXPECT_FALSE(ReadMetadataChunksFromMemory(notMedia, resources, &report));
        // On the first pass the list still holds the padded file's chunks, so it has to be emptied
        // even when the result is false.
        EXPECT_TRUE(resources.empty());
        EXPECT_FALSE(report.damaged);
    }
}

class ChunkFiles : public hvtest::IsolatedFolders {};

TEST_F(ChunkFiles, ReadFromFileFlagsUnreadableMetadata)
{
    const auto good = hvtest::WriteFile(TempFolder() / "good.wav", FullWav());
    boost::intrusive_ptr<XmpMetadata> x = new XmpMetadata;
    // Starting from true shows that the call itself clears the flag.
    bool unreadable = true;
    ASSERT_TRUE(x->ReadFromFile(zvcore::UTF8to16(good.string()), unreadable));
    EXPECT_FALSE(unreadable);
    int64_t offset = 0;
    EXPECT_TRUE(x->GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, 123456789);

    // A damaged chunk: the packet is read, the flag is raised.
    const std::string wav = FullWav();
    // Nine bytes are the id, the size and one of the three bytes of the body. The packet lies
    // before "umid" and is whole, so the read succeeds with the flag raised.
    const auto cut = hvtest::WriteFile(TempFolder() / "cut.wav", wav.substr(0, wav.find("umid") + 9));
    ASSERT_TRUE(x->ReadFromFile(zvcore::UTF8to16(cut.string()), unreadable));
    EXPECT_TRUE(unreadable);

    // A packet that cannot be read.
    const auto bad = hvtest::WriteFile(TempFolder() / "bad.wav", Riff({{"_PMX", "<rdf:RDF"}}));
    // The result is false here as for a file of another kind below; only the flag tells the two
    // apart.
    EXPECT_FALSE(x->ReadFromFile(zvcore::UTF8to16(bad.string()), unreadable));
    EXPECT_TRUE(unreadable);

    // Not a WAV or AIFF file, or no file at all: false, nothing unreadable.
    const auto text = hvtest::WriteFile(TempFolder() / "notes.txt", "just text");
    EXPECT_FALSE(x->ReadFromFile(zvcore::UTF8to16(text.string()), unreadable));
    EXPECT_FALSE(unreadable);
    EXPECT_FALSE(x->ReadFromFile(u"/no/such/file.wav", unreadable));
    EXPECT_FALSE(unreadable);
}

TEST_F(ChunkFiles, ResourcesReadTheFileAndFileResourcesLeaveNothingBehind)
{
    const auto path = hvtest::WriteFile(TempFolder() / "full.wav", FullWav());
    MetadataResourceList resources;
    ASSERT_TRUE(ReadMetadataChunksFromFile(zvcore::UTF8to16(path.string()), resources));
    EXPECT_EQ(Bytes(*resources.back()), "odd");
    char byte;
    // Bytes 2 to 3 of a 3-byte resource: the read is refused as a whole, not shortened. There is
    // room for one byte only, so a refused read must not write.
    EXPECT_FALSE(resources.back()->ReadBytes(2, 2, &byte));
    EXPECT_FALSE(resources.back()->ReadBytes(-1, 1, &byte));

    // A file-backed resource: written in pieces, read back, gone from the folder.
    {
        MetadataResourceFile file(GetChunkResourceTypeID(ChunkFamily::Riff, "big "));
        const std::string piece(1000, 'a');
        ASSERT_TRUE(file.WriteBytes(0, 1000, piece.data()));
        // This leaves a gap from 1000 to 1499. The size is the end of the farthest write, 1500 +
        // 3.
        ASSERT_TRUE(file.WriteBytes(1500, 3, "xyz"));
        EXPECT_EQ(file.GetSize(), 1503);
        EXPECT_EQ(Bytes(file).substr(1500), "xyz");
        EXPECT_FALSE(file.WriteBytes(-1, 1, "x"));
        EXPECT_FALSE(file.ReadBytes(1500, 4, &byte));
        // The count is made while the resource is still alive, so its file must have no name in
        // the folder even during use, not just after the destructor.
        size_t entries = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(TempFolder()))
            entries += e.is_regular_file() && e.path().filename().string().rfind("metadata-", 0) == 0;
        EXPECT_EQ(entries, 0u);
    }
    MetadataResourceBuffer buffer(MetadataResource::GetXmpMetadataResourceID(), "abc", 3);
    EXPECT_EQ(Bytes(buffer), "abc");
    EXPECT_FALSE(buffer.ReadBytes(1, 3, &byte));
    EXPECT_EQ(buffer.GetLocationHint(), -1.0);
    // A negative size gives an empty resource instead of turning into a huge unsigned length.
    EXPECT_EQ(MetadataResourceBuffer(MetadataResource::GetXmpMetadataResourceID(), "abc", -4).GetSize(), 0);
}

} // namespace
