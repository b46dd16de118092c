// The XMP metadata of a media file: standard properties, markers at a rate, path edits, marks.
#include <gtest/gtest.h>

#include "hbe/XmpMetadata.h"
#include "xmp/XMPMeta.h"
#include "xmp/XMPNamespaces.h"
#include "zvmetadata/Path.h"
#include "zvmetadata/PathValues.h"

using namespace hbe;

namespace {

namespace ns = xmp::ns;

// Wraps property XML in the xmpmeta, RDF and Description elements that declare the prefixes dc,
// xmp, xmpMM, xmpDM and bext, so a fixture can use these without declaring them. The text goes in
// unescaped, so it must be well-formed XML itself.
std::string Packet(const std::string& inner)
{
    // The first literal is made a std::string so that the + chain joins strings. All namespaces
    // but dc come from the ns constants, which keeps the fixtures in step with the constants the
    // tests use for lookups.
    return std::string("<x:xmpmeta xmlns:x=\"urn:example:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"") +
           ns::kXMP + "\" xmlns:xmpMM=\"" + ns::kXMPMM + "\" xmlns:xmpDM=\"" + ns::kDM + "\" xmlns:bext=\"" + ns::kBWF +
           "\">" + inner + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Values as another tool writes them: attribute form, a language alternative, a track list in
// the dynamic-media shape with a frame rate of its own.
const std::string kOtherTool = Packet(R"(
  <dc:title><rdf:Alt><rdf:li xml:lang="en-US">US title</rdf:li><rdf:li xml:lang="x-default">Title</rdf:li></rdf:Alt></dc:title>
  <xmpDM:artist>Artist</xmpDM:artist>
  <xmpDM:album>Album</xmpDM:album>
  <xmpDM:genre>Jazz</xmpDM:genre>
  <xmpDM:trackNumber>7</xmpDM:trackNumber>
  <xmpDM:partOfCompilation>true</xmpDM:partOfCompilation>
  <xmp:CreateDate>2024-05-01T10:00:00Z</xmp:CreateDate>
  <xmpMM:DocumentID>xmp.did:original</xmpMM:DocumentID>
  <bext:timeReference>172800000</bext:timeReference>
  <xmpDM:projectRef xmpDM:path="/projects/session.hvsx" xmpDM:type="custom"/>
  <xmpDM:Tracks><rdf:Bag>
    <rdf:li rdf:parseType="Resource"><xmpDM:trackName>Chapters</xmpDM:trackName><xmpDM:trackType>Chapter</xmpDM:trackType>
      <xmpDM:frameRate>f30000s1001</xmpDM:frameRate>
      <xmpDM:markers><rdf:Seq>
        <rdf:li xmpDM:startTime="30" xmpDM:name="chapter one"/>
        <rdf:li xmpDM:startTime="bad" xmpDM:name="unplaceable"/>
      </rdf:Seq></xmpDM:markers></rdf:li>
    <rdf:li rdf:parseType="Resource"><xmpDM:trackName>Clips</xmpDM:trackName><xmpDM:frameRate>f48000</xmpDM:frameRate>
      <xmpDM:markers><rdf:Seq>
        <rdf:li xmpDM:startTime="96000" xmpDM:duration="48000" xmpDM:name="clip" xmpDM:type="InOut" xmpDM:comment="c"/>
        <rdf:li xmpDM:startTime="0" xmpDM:name="cd" xmpDM:type="Track"/>
      </rdf:Seq></xmpDM:markers></rdf:li>
    <rdf:li rdf:parseType="Resource"><xmpDM:trackName>No markers</xmpDM:trackName></rdf:li>
  </rdf:Bag></xmpDM:Tracks>)");

// Parses a packet into a new object. A failed load is only an EXPECT, since ASSERT cannot be used
// in a function that returns a value; the test then goes on with an object that was not loaded,
// and later checks may fail as a consequence.
boost::intrusive_ptr<XmpMetadata> Loaded(const std::string& packet)
{
    boost::intrusive_ptr<XmpMetadata> x = new XmpMetadata;
    EXPECT_TRUE(x->Initialize(packet));
    return x;
}

// Reads one foreign packet through the typed getters, then its markers as two lists: cues and CD
// tracks come as primary, subclips as secondary.
TEST(XmpMetadata, OtherToolsValuesShow)
{
    auto x = Loaded(kOtherTool);
    zvcore::UTF16String text;
    EXPECT_TRUE(x->GetAudioTitle(text));
    // The language alternative lists en-US first, yet the x-default entry is the one returned.
    EXPECT_EQ(text, u"Title");
    EXPECT_TRUE(x->GetArtist(text));
    EXPECT_EQ(text, u"Artist");
    EXPECT_TRUE(x->GetAlbum(text));
    EXPECT_EQ(text, u"Album");
    EXPECT_TRUE(x->GetGenre(text));
    EXPECT_EQ(text, u"Jazz");
    EXPECT_TRUE(x->GetCreationDate(text));
    EXPECT_EQ(text, u"2024-05-01T10:00:00Z");
    uint32_t track = 0;
    EXPECT_TRUE(x->GetTrackNumber(track));
    EXPECT_EQ(track, 7u);
    bool part = false;
    EXPECT_TRUE(x->GetPartOfCompilation(part));
    EXPECT_TRUE(part);
    int64_t offset = 0;
    EXPECT_TRUE(x->GetBwfTimeOffset(offset));
    // The offset comes back as the very number in the packet; the getter takes no sample rate, so
    // nothing is converted.
    EXPECT_EQ(offset, 172800000);
    // The path is stored as an attribute of projectRef, so this covers the attribute form of a
    // struct field.
    EXPECT_EQ(x->GetEmbeddedProjectPath(), u"/projects/session.hvsx");

    // The chapter at 30 frames of 29.97 per second is 1.001 s; the bad start is left out.
    MarkerList primary, secondary;
    x->GetPrimaryMarkers(primary, 48000);
    // Three of the packet's markers are not here: the one whose start does not parse, and the
    // InOut one, which is secondary; the third track has none to give. What stays follows the
    // order of the track list, not of time: the chapter at 48048 comes before the CD track at 0.
    ASSERT_EQ(primary.size(), 2u);
    EXPECT_EQ(primary[0]->GetName(), u"chapter one");
    EXPECT_EQ(primary[0]->GetMarkerType(), kMarkerType_Cue);
    // f30000s1001 means 30000/1001 frames per second, so frame 30 lies at 30 * 1001 / 30000 =
    // 1.001 s, and 1.001 * 48000 = 48048 samples.
    EXPECT_EQ(primary[0]->GetStart(), 48048);
    EXPECT_EQ(primary[1]->GetMarkerType(), kMarkerType_Track);
    x->GetSecondaryMarkers(secondary, 48000);
    ASSERT_EQ(secondary.size(), 1u);
    // The type InOut in the packet maps to a subclip. Its track runs at f48000, the rate asked
    // for, so start and duration come through unscaled.
    EXPECT_EQ(secondary[0]->GetMarkerType(), kMarkerType_Subclip);
    EXPECT_EQ(secondary[0]->GetStart(), 96000);
    EXPECT_EQ(secondary[0]->GetLength(), 48000);
    EXPECT_EQ(secondary[0]->GetDescription(false), u"c");
    // The list still holds two markers from the call above. With a rate of 0 no position can be
    // worked out, and the list must end up empty rather than keep the old entries.
    x->GetPrimaryMarkers(primary, 0);
    EXPECT_TRUE(primary.empty());

    // Absent values leave the argument alone.
    boost::intrusive_ptr<XmpMetadata> empty = new XmpMetadata;
    text = u"kept";
    EXPECT_FALSE(empty->GetArtist(text));
    EXPECT_EQ(text, u"kept");
    EXPECT_FALSE(empty->GetBwfTimeOffset(offset));
    EXPECT_EQ(empty->GetEmbeddedProjectPath(), u"");
}

// Guards the range rule for times read from a file: a start may lie up to 2^53 samples from 0 on
// either side, the limit included. The check has to hold after conversion to the asked rate as
// well as on the raw number, and the arithmetic on the way must not overflow.
TEST(XmpMetadata, TimesBeforeZeroOrBeyondTheFarthestFileTimeAreLeftOut)
{
    // Each entry alone is left out; the good ones around it stay (a negative start within the
    // bound too). At f1 a start of 2^53 / 48000 + 1 frames is 2^53 + some samples at 48 kHz.
    const auto x = Loaded(Packet(R"(
  <bext:timeReference>9223372036854775807</bext:timeReference>
  <xmpDM:Tracks><rdf:Bag>
    <rdf:li rdf:parseType="Resource"><xmpDM:frameRate>f48000</xmpDM:frameRate>
      <xmpDM:markers><rdf:Seq>
        <rdf:li xmpDM:startTime="100" xmpDM:name="first"/>
        <rdf:li xmpDM:startTime="9223372036854775807" xmpDM:name="at the end of 64 bits"/>
        <rdf:li xmpDM:startTime="9007199254740993" xmpDM:name="one past"/>
        <rdf:li xmpDM:startTime="-9007199254740993" xmpDM:name="one past before the start"/>
        <rdf:li xmpDM:startTime="-1" xmpDM:name="before the start"/>
        <rdf:li xmpDM:startTime="5" xmpDM:duration="9223372036854775807" xmpDM:name="endless"/>
        <rdf:li xmpDM:startTime="5" xmpDM:duration="-10" xmpDM:name="backwards"/>
        <rdf:li xmpDM:startTime="9007199254740992" xmpDM:name="farthest"/>
      </rdf:Seq></xmpDM:markers></rdf:li>
    <rdf:li rdf:parseType="Resource"><xmpDM:frameRate>f1</xmpDM:frameRate>
      <xmpDM:markers><rdf:Seq>
        <rdf:li xmpDM:startTime="187649984474" xmpDM:name="beyond once in samples"/>
        <rdf:li xmpDM:startTime="2" xmpDM:name="two seconds"/>
      </rdf:Seq></xmpDM:markers></rdf:li>
    <rdf:li rdf:parseType="Resource"><xmpDM:frameRate>f1s9223372036854775807</xmpDM:frameRate>
      <xmpDM:markers><rdf:Seq>
        <rdf:li xmpDM:startTime="4611686018427387904" xmpDM:name="past 128 bits in samples"/>
      </rdf:Seq></xmpDM:markers></rdf:li>
  </rdf:Bag></xmpDM:Tracks>)"));
    MarkerList markers;
    x->GetPrimaryMarkers(markers, 48000);
    // Three come from the first track (100, -1 and 2^53) and one from the second. A duration that
    // would run past the limit, or a negative one, drops its marker. In the f1 track, 187649984474
    // * 48000 = 9007199254752000 exceeds 2^53 = 9007199254740992, though the raw start is far
    // below it. In the last track the product of start, seconds per frame and 48000 is about
    // 2^140, so even 128-bit arithmetic would wrap.
    ASSERT_EQ(markers.size(), 4u);
    EXPECT_EQ(markers[0]->GetName(), u"first");
    EXPECT_EQ(markers[1]->GetName(), u"before the start");
    EXPECT_EQ(markers[2]->GetName(), u"farthest");
    // The limit itself is accepted; the entry one higher, 9007199254740993, is not.
    EXPECT_EQ(markers[2]->GetStart(), int64_t(1) << 53);
    EXPECT_EQ(markers[3]->GetName(), u"two seconds");
    // Two frames at one frame per second are 2 s, or 2 * 48000 samples.
    EXPECT_EQ(markers[3]->GetStart(), 96000);

    // A time reference past the farthest time or before 0 is none.
    int64_t offset = 7;
    EXPECT_FALSE(x->GetBwfTimeOffset(offset));
    EXPECT_FALSE(Loaded(Packet("<bext:timeReference>-48000</bext:timeReference>"))->GetBwfTimeOffset(offset));
    // The 7 set beforehand shows that neither refused read wrote to the argument.
    EXPECT_EQ(offset, 7);
    EXPECT_TRUE(Loaded(Packet("<bext:timeReference>9007199254740992</bext:timeReference>"))->GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, int64_t(1) << 53);
}

// Writes markers at 48000 Hz, serializes them, and reads them at 44100 Hz from the parsed text.
// Each position scales by 44100 / 48000 = 147 / 160, so 96000 becomes 88200 and -4800 becomes
// -4410.
TEST(XmpMetadata, MarkersWrittenAtOneRateReadBackAtAnother)
{
    boost::intrusive_ptr<XmpMetadata> x = new XmpMetadata;
    MarkerList markers = {
        new Marker(kMarkerType_Cue, u"cue", 48000, 24000, u"first & <best>"),
        new Marker(kMarkerType_Track, u"track", 96000),
        new Marker(kMarkerType_Cart, u"cart", 144000, 4800),
        new Marker(kMarkerType_Subclip, u"sub", -4800, 9600), // negative starts pass through
        new Marker(MarkerType(0), u"unknown", 1),
    };
    ASSERT_TRUE(x->SetMarkers(markers, 48000));
    std::string payload;
    x->GetPayload(payload);
    auto reread = Loaded(payload);

    MarkerList primary, secondary;
    reread->GetPrimaryMarkers(primary, 44100);
    ASSERT_EQ(primary.size(), 3u);
    EXPECT_EQ(primary[0]->GetName(), u"cue");
    EXPECT_EQ(primary[0]->GetStart(), 44100);
    EXPECT_EQ(primary[0]->GetLength(), 22050);
    // The ampersand and angle brackets must be escaped in the payload and restored on reading.
    EXPECT_EQ(primary[0]->GetDescription(false), u"first & <best>");
    EXPECT_EQ(primary[1]->GetName(), u"unknown"); // written as a cue
    // 1 * 147 / 160 is about 0.92, which must become 1 and not be cut to 0. The marker stands
    // after the cue at 44100 because markers are grouped by track, with this one in the cue track,
    // and not sorted by start.
    EXPECT_EQ(primary[1]->GetStart(), 1);
    EXPECT_EQ(primary[2]->GetMarkerType(), kMarkerType_Track);
    EXPECT_EQ(primary[2]->GetStart(), 88200);
    reread->GetSecondaryMarkers(secondary, 44100);
    ASSERT_EQ(secondary.size(), 2u);
    EXPECT_EQ(secondary[0]->GetMarkerType(), kMarkerType_Cart);
    EXPECT_EQ(secondary[0]->GetStart(), 132300);
    EXPECT_EQ(secondary[1]->GetStart(), -4410);

    // Writing again replaces every marker track, other tools' included; other tracks stay.
    auto other = Loaded(kOtherTool);
    ASSERT_TRUE(other->SetMarkers({new Marker(kMarkerType_Cue, u"only", 10)}, 48000));
    other->GetPrimaryMarkers(primary, 48000);
    ASSERT_EQ(primary.size(), 1u);
    other->GetSecondaryMarkers(secondary, 48000);
    EXPECT_TRUE(secondary.empty());
    const xmp::Node* tracks = xmp::FindChild(other->GetXMPMetaRef()->Root(), ns::kDM, "Tracks");
    ASSERT_TRUE(tracks);
    // The packet had three tracks. Chapters and Clips held markers and were replaced, so one old
    // track and one new one remain.
    EXPECT_EQ(tracks->children.size(), 2u); // "No markers" and the new cue track
    ASSERT_TRUE(other->SetMarkers({}, 48000));
    // An empty list writes no new track but still removes the old marker track, which leaves the
    // one without markers.
    EXPECT_EQ(xmp::FindChild(other->GetXMPMetaRef()->Root(), ns::kDM, "Tracks")->children.size(), 1u);
    // A rate of 0 is refused, as the markers' positions would have no time.
    EXPECT_FALSE(other->SetMarkers(markers, 0));
}

// The payload with markers is made without a node for each of them, yet is the very payload
// SetMarkers gives; the packet itself stays as it was.
TEST(XmpMetadata, PayloadWithMarkersEqualsSetMarkersAndLeavesThePacket)
{
    const MarkerList markers = {
        new Marker(kMarkerType_Cue, u"cue", 48000, 24000, u"first & <best>"),
        new Marker(kMarkerType_Track, u"track", 96000),
        new Marker(kMarkerType_Cart, u"cart", 144000, 4800),
        new Marker(kMarkerType_Cue, u"second", 200000),
    };
    // The rows vary what the streamed output has to splice into: an existing track list, none, or
    // no packet content at all. The last two rows add nothing and only remove; in the last one the
    // single track goes, so the list has no track left while the album after it must survive.
    struct {
        const char* what;
        std::string packet;
        MarkerList markers;
    } rows[] = {
        {"tracks of other tools among other values", kOtherTool, markers},
        {"no track list yet", Packet("<xmpDM:artist>Artist</xmpDM:artist>"), markers},
        {"an empty packet", "", markers},
        {"no markers: the marker tracks go", kOtherTool, {}},
        {"only tracks with markers, and no markers", Packet(R"(<xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType="Resource">
            <xmpDM:markers><rdf:Seq><rdf:li xmpDM:startTime="1"/></rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks>
            <xmpDM:album>Album</xmpDM:album>)"), {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto x = Loaded(r.packet);
        std::string before, streamed, expected;
        x->GetPayload(before);
        x->GetPayloadWithMarkers(r.markers, 48000, streamed);
        std::string after;
        x->GetPayload(after);
        // Comparing the payload from before and after the call shows that the call left the
        // packet's content alone.
        EXPECT_EQ(after, before);
        // SetMarkers edits its object, so it runs on a clone and the row's own object is left
        // unedited.
        auto set = x->Clone();
        ASSERT_TRUE(set->SetMarkers(r.markers, 48000));
        set->GetPayload(expected);
        // The texts must match exactly, not just parse alike, so a change to how SetMarkers
        // serializes tracks has to be made in GetPayloadWithMarkers too.
        EXPECT_EQ(streamed, expected);
    }
    // A read-only packet gives them too.
    auto readOnly = Loaded(kOtherTool);
    readOnly->SetReadOnly(true);
    std::string streamed;
    readOnly->GetPayloadWithMarkers(markers, 48000, streamed);
    MarkerList primary;
    Loaded(streamed)->GetPrimaryMarkers(primary, 48000);
    // Two cues and one CD track are primary; the cart marker belongs to the secondary list.
    EXPECT_EQ(primary.size(), 3u);
}

// Sets each value once, reads several back from the serialized text, then checks that a read-only
// object refuses edits while reads and whole-packet loads still work.
TEST(XmpMetadata, SetterRoundTripAndReadOnlyRefusesEditsOnly)
{
    boost::intrusive_ptr<XmpMetadata> x = new XmpMetadata;
    int changes = 0;
    x->GetXmpMetadataChangedSignal().connect([&] { ++changes; });
    EXPECT_TRUE(x->SetAudioTitle(u"T\u00edtulo"));
    EXPECT_TRUE(x->SetArtist(u"A"));
    EXPECT_TRUE(x->SetAlbum(u"B"));
    EXPECT_TRUE(x->SetGenre(u"C"));
    EXPECT_TRUE(x->SetCreationDate(u"2020-01-01"));
    EXPECT_TRUE(x->SetTrackNumber(12));
    EXPECT_TRUE(x->SetPartOfCompilation(false));
    EXPECT_TRUE(x->SetBwfTimeOffset(5));
    EXPECT_TRUE(x->EmbedProjectPath(u"/p.hvsx"));
    EXPECT_TRUE(x->SetiXMLTrackList({{0, 1, u"Boom", u""}, {1, 0, u"", u"Lav"}}));
    // Ten setters succeeded, and each raised the signal exactly once.
    EXPECT_EQ(changes, 10);
    // U+0001 is not a legal character in XML 1.0, so storing it would give a payload that cannot
    // be parsed again; the setter refuses the text instead.
    EXPECT_FALSE(x->SetArtist(zvcore::UTF16String(u"bad\x01")));

    std::string payload;
    x->GetPayload(payload);
    auto y = Loaded(payload);
    zvcore::UTF16String text;
    EXPECT_TRUE(y->GetAudioTitle(text));
    EXPECT_EQ(text, u"T\u00edtulo");
    uint32_t number = 0;
    EXPECT_TRUE(y->GetTrackNumber(number));
    EXPECT_EQ(number, 12u);
    // Starts as true so that the false read back must have come from the packet.
    bool part = true;
    EXPECT_TRUE(y->GetPartOfCompilation(part));
    EXPECT_FALSE(part);
    std::vector<iXMLTrack> tracks;
    EXPECT_TRUE(y->GetiXMLTrackList(tracks));
    EXPECT_EQ(tracks, (std::vector<iXMLTrack>{{0, 1, u"Boom", u""}, {1, 0, u"", u"Lav"}}));
    // The estimate equals the length in bytes of the payload this object was loaded from.
    EXPECT_EQ(y->GetEstimatedSize(), int64_t(payload.size()));

    EXPECT_TRUE(y->SetArtist(u"")); // removes it
    EXPECT_FALSE(y->GetArtist(text));

    y->SetReadOnly(true);
    // Taken after the switch to read-only and before the refused edits, so the comparison below
    // covers all of them.
    const std::string before = [&] { std::string p; y->GetPayload(p); return p; }();
    EXPECT_FALSE(y->SetAlbum(u"X"));
    EXPECT_FALSE(y->SetBwfTimeOffset(1));
    EXPECT_FALSE(y->SetMarkers({}, 48000));
    EXPECT_FALSE(y->SetItems({zvmetadata::Path(ns::kDM, "album")}, {"X"}));
    EXPECT_FALSE(y->DeleteItems({zvmetadata::Path(ns::kDM, "album")}));
    EXPECT_FALSE(y->MarkContentChanged());
    EXPECT_FALSE(y->ApplyChangesForSaveAs());
    EXPECT_FALSE(y->ApplyChangesForSave("application/xml"));
    std::string after;
    y->GetPayload(after);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(y->GetAlbum(text)); // reading still works
    EXPECT_TRUE(y->Initialize(kOtherTool)); // and so does loading a whole packet
    // The read-only flag is not copied, so a clone of a locked object can be edited.
    EXPECT_FALSE(y->Clone()->IsReadOnly());
}

// SetItems applies all of its pairs or none: a surplus value is ignored, while a missing value or
// a path that cannot be set rejects the whole call. A successful call raises one change signal,
// however many items it sets.
TEST(XmpMetadata, SetItemsPairsPathsAndValuesByPosition)
{
    auto x = Loaded(kOtherTool);
    int changes = 0;
    x->GetXmpMetadataChangedSignal().connect([&] { ++changes; });
    const zvmetadata::Path album(ns::kDM, "album"), genre(ns::kDM, "genre");
    // Item indexes count from 1, so 2 is the x-default entry, the one GetAudioTitle returns.
    const zvmetadata::Path titleItem = zvmetadata::Path(ns::kDC, "title").AppendItem(2);
    EXPECT_TRUE(x->SetItems({album, titleItem}, {"New album", "New title", "ignored extra"}));
    zvcore::UTF16String text;
    x->GetAlbum(text);
    EXPECT_EQ(text, u"New album");
    x->GetAudioTitle(text);
    EXPECT_EQ(text, u"New title");

    // Fewer values than paths, or one path that cannot be set: nothing changes.
    EXPECT_FALSE(x->SetItems({album, genre}, {"only one"}));
    // The title has only two entries, so item 9 cannot be set. The genre comes first in the list,
    // yet must stay Jazz, so it may not be written before the failure is known.
    EXPECT_FALSE(x->SetItems({genre, zvmetadata::Path(ns::kDC, "title").AppendItem(9)}, {"Rock", "x"}));
    x->GetGenre(text);
    EXPECT_EQ(text, u"Jazz");
    EXPECT_EQ(changes, 1);

    // A struct moves as its canonical text.
    const zvmetadata::Path project(ns::kDM, "projectRef");
    std::string value;
    ASSERT_TRUE(zvmetadata::GetValue(x->GetXMPMetaRef(), project, value));
    // A path that is not in the packet does not make the deletion fail.
    EXPECT_TRUE(x->DeleteItems({project, zvmetadata::Path(ns::kDM, "nothing")}));
    EXPECT_EQ(x->GetEmbeddedProjectPath(), u"");
    EXPECT_TRUE(x->SetItems({project}, {value}));
    EXPECT_EQ(x->GetEmbeddedProjectPath(), u"/projects/session.hvsx");
    // One signal each for the first SetItems, the deletion and the restoring SetItems; the two
    // refused calls raised none.
    EXPECT_EQ(changes, 3);
}

// Follows the dates and identifiers through a metadata change, a content change, saves under a new
// name and a plain save. The steps build on one another, so their order matters.
TEST(XmpMetadata, MarksRenewDatesAndIdentifiers)
{
    auto x = Loaded(kOtherTool);
    // Reads the property straight from the packet tree and gives an empty string when it is
    // absent, so the empty() checks below mean that nothing was written.
    auto text = [&](const char* nsURI, const char* name) {
        const std::string* t = xmp::ChildText(x->GetXMPMetaRef()->Root(), nsURI, name);
        return t ? *t : std::string();
    };
    ASSERT_TRUE(x->MarkMetadataChanged());
    const std::string instance = text(ns::kXMPMM, "InstanceID");
    EXPECT_EQ(instance.rfind("xmp.iid:", 0), 0u);
    EXPECT_FALSE(text(ns::kXMP, "MetadataDate").empty());
    // A metadata change renews the instance identifier and sets MetadataDate, but leaves
    // ModifyDate to content changes.
    EXPECT_TRUE(text(ns::kXMP, "ModifyDate").empty());
    ASSERT_TRUE(x->MarkContentChanged());
    EXPECT_NE(text(ns::kXMPMM, "InstanceID"), instance);
    EXPECT_FALSE(text(ns::kXMP, "ModifyDate").empty());

    ASSERT_TRUE(x->ApplyChangesForSaveAs());
    // Saving under a new name gives the document a new identifier and keeps the one it had as
    // OriginalDocumentID.
    EXPECT_EQ(text(ns::kXMPMM, "OriginalDocumentID"), "xmp.did:original");
    const std::string document = text(ns::kXMPMM, "DocumentID");
    EXPECT_NE(document, "xmp.did:original");
    EXPECT_EQ(document.rfind("xmp.did:", 0), 0u);
    EXPECT_EQ(text(ns::kXMP, "CreateDate"), "2024-05-01T10:00:00Z"); // kept
    ASSERT_TRUE(x->ApplyChangesForSaveAs());
    // The second time, DocumentID is already a generated one. OriginalDocumentID must not be
    // overwritten with it, or the link to the first document would be lost.
    EXPECT_EQ(text(ns::kXMPMM, "OriginalDocumentID"), "xmp.did:original");
    EXPECT_NE(text(ns::kXMPMM, "DocumentID"), document);
    EXPECT_TRUE(text(ns::kDC, "format").empty()); // no format given

    // A save keeps the document identifier; both record the format they are given.
    const std::string saved = text(ns::kXMPMM, "DocumentID");
    const std::string savedInstance = text(ns::kXMPMM, "InstanceID");
    ASSERT_TRUE(x->ApplyChangesForSave("application/xml"));
    EXPECT_EQ(text(ns::kXMPMM, "DocumentID"), saved);
    EXPECT_NE(text(ns::kXMPMM, "InstanceID"), savedInstance);
    EXPECT_EQ(text(ns::kDC, "format"), "application/xml");
    ASSERT_TRUE(x->ApplyChangesForSaveAs("audio/x-wav"));
    EXPECT_NE(text(ns::kXMPMM, "DocumentID"), saved);
    EXPECT_EQ(text(ns::kDC, "format"), "audio/x-wav");
}

// The packet object belongs to its XmpMetadata for good: loads replace its content, not the
// object, so a pointer from GetXMPMetaRef stays good across them. A clone gets a packet object of
// its own.
TEST(XmpMetadata, PacketObjectStaysAndClonesAreIndependent)
{
    boost::intrusive_ptr<XmpMetadata> x = new XmpMetadata;
    __XMPMeta__* ref = x->GetXMPMetaRef();
    EXPECT_TRUE(x->Initialize(""));
    EXPECT_TRUE(x->Initialize(kOtherTool));
    EXPECT_EQ(x->GetXMPMetaRef(), ref);
    // Neither a truncated packet nor one with a document type declaration loads. Both are tried
    // after a good load, to show that a failure does not clear what was there.
    EXPECT_FALSE(x->Initialize("<rdf:RDF"));
    EXPECT_FALSE(x->Initialize("<!DOCTYPE x [<!ENTITY a \"b\">]><x/>"));
    zvcore::UTF16String text;
    EXPECT_TRUE(x->GetArtist(text)); // the failed loads left the packet alone

    x->SetReadyForUse();
    auto copy = x->Clone();
    // The ready-for-use flag goes along with a clone, unlike the read-only flag.
    EXPECT_TRUE(copy->IsReadyForUse());
    EXPECT_NE(copy->GetXMPMetaRef(), ref);
    EXPECT_TRUE(copy->GetXMPMetaRef()->Equals(*ref));
    copy->SetArtist(u"Other");
    x->GetArtist(text);
    EXPECT_EQ(text, u"Artist");

    boost::intrusive_ptr<XmpMetadata> empty = new XmpMetadata;
    std::string payload;
    empty->GetPayload(payload);
    // An object with no properties still serializes to text that loads again, and as an empty
    // packet.
    EXPECT_TRUE(Loaded(payload)->GetXMPMetaRef()->Empty());
}

// Copies one object's packet into another that already has content, with a single change signal
// for the whole copy.
TEST(XmpMetadata, InitializeFromExistingTakesAnIndependentCopyUnlessReadOnly)
{
    auto source = Loaded(kOtherTool);
    boost::intrusive_ptr<XmpMetadata> target = new XmpMetadata;
    // Gives the target a genre of its own, so that reading Jazz later proves the old content was
    // replaced. The signal is connected afterwards, so this edit is not counted.
    ASSERT_TRUE(target->SetGenre(u"Before"));
    __XMPMeta__* ref = target->GetXMPMetaRef();
    int changes = 0;
    target->GetXmpMetadataChangedSignal().connect([&] { ++changes; });

    EXPECT_TRUE(target->InitializeFromExisting(*source));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target->GetXMPMetaRef(), ref); // the packet object stays
    EXPECT_TRUE(target->GetXMPMetaRef()->Equals(*source->GetXMPMetaRef()));
    zvcore::UTF16String text;
    target->GetGenre(text);
    EXPECT_EQ(text, u"Jazz");
    ASSERT_TRUE(target->SetArtist(u"Changed"));
    source->GetArtist(text);
    EXPECT_EQ(text, u"Artist");

    EXPECT_TRUE(target->InitializeFromExisting(*target)); // onto itself: nothing to do

    boost::intrusive_ptr<XmpMetadata> locked = new XmpMetadata;
    locked->SetReadOnly(true);
    // Unlike Initialize, which may load a packet into a read-only object, copying from another
    // object is refused and the packet stays empty.
    EXPECT_FALSE(locked->InitializeFromExisting(*source));
    EXPECT_TRUE(locked->GetXMPMetaRef()->Empty());
}

} // namespace
