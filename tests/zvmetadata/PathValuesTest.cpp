// Reading, setting and removing values by path, and the provider base classes.
#include <gtest/gtest.h>

#include <string>

#include "xmp/XMPMeta.h"
#include "xmp/XMPNamespaces.h"
#include "zvmetadata/PathValues.h"
#include "zvmetadata/TypicalProviderImpl.h"

namespace {

using zvmetadata::Path;

// Namespace of the test's own properties; it must match the ex prefix declared in the packet
// below.
constexpr const char* kEx = "urn:example:schema/";

// Holds one property of each shape the paths have to cross: a simple text, an array whose items
// carry a language, and an array of structs with another array inside. The markers write their
// start as an attribute, which RDF reads as a struct with one field. Several tests rely on the
// counts here: one track, two markers, two dc:title items, three properties at the top.
const char* const kPacket = R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
 <rdf:Description rdf:about="" xmlns:ex="urn:example:schema/" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <ex:title>Song</ex:title>
  <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Default</rdf:li><rdf:li xml:lang="en">English</rdf:li></rdf:Alt></dc:title>
  <ex:tracks><rdf:Bag>
   <rdf:li rdf:parseType="Resource"><ex:name>one</ex:name>
    <ex:markers><rdf:Seq><rdf:li ex:start="10"/><rdf:li ex:start="20"/></rdf:Seq></ex:markers>
   </rdf:li>
  </rdf:Bag></ex:tracks>
 </rdf:Description>
</rdf:RDF>)";

// Parses a new packet on each call, so what one test sets or deletes does not reach another.
boost::intrusive_ptr<__XMPMeta__> Packet()
{
    auto meta = __XMPMeta__::Create();
    meta->Parse(kPacket);
    return meta;
}

// Path to the start field of one marker in the first track. Items count from 1, so MarkerStart(2)
// leads to "20".
Path MarkerStart(int64_t item)
{
    return Path(kEx, "tracks").AppendItem(1).AppendField(kEx, "markers").AppendItem(item).AppendField(kEx, "start");
}

// Turns a failed read into a text that no value in the packet has, so hits and misses can both be
// checked with one comparison.
std::string Get(const __XMPMeta__* meta, const Path& path)
{
    std::string value;
    return zvmetadata::GetValue(meta, path, value) ? value : "<none>";
}

TEST(PathValues, ReadsSimpleNestedAndItemValues)
{
    auto meta = Packet();
    EXPECT_EQ(Get(meta.get(), Path(kEx, "title")), "Song");
    EXPECT_EQ(Get(meta.get(), Path(xmp::ns::kDC, "title").AppendItem(2)), "English");
    EXPECT_EQ(Get(meta.get(), MarkerStart(2)), "20");

    struct Miss {
        const char* why;
        Path path;
    };
    // Each path fails at a different step: a name that is not there, an index below or above the
    // range, a step that does not suit the kind of value it meets, or no step at all.
    const Miss misses[] = {
        {"no such property", Path(kEx, "album")},
        {"item 0", Path(xmp::ns::kDC, "title").AppendItem(0)},
        {"past the last item", Path(xmp::ns::kDC, "title").AppendItem(3)},
        {"field of a simple value", Path(kEx, "title").AppendField(kEx, "x")},
        {"item of a struct", Path(kEx, "tracks").AppendItem(1).AppendItem(1)},
        {"empty path", Path()},
    };
    for (const auto& m : misses)
        EXPECT_EQ(Get(meta.get(), m.path), "<none>") << m.why;
    EXPECT_EQ(Get(nullptr, Path(kEx, "title")), "<none>");
}

TEST(PathValues, StructsAndArraysReadAsTextThatSetsThemBack)
{
    auto meta = Packet();
    const Path track = Path(kEx, "tracks").AppendItem(1);
    const std::string text = Get(meta.get(), track);
    // Later steps depend on this text being the serialized form of a struct and not plain text, so
    // the test stops here if it is not.
    ASSERT_TRUE(xmp::LooksLikeSerializedValue(text));

    // Into another packet, at another path: the value reads back as the same bytes.
    auto other = __XMPMeta__::Create();
    // Neither copy nor inner exists in the new packet, so setting the value has to make the outer
    // struct too.
    const Path elsewhere = Path(kEx, "copy").AppendField(kEx, "inner");
    ASSERT_TRUE(zvmetadata::SetValue(other.get(), elsewhere, text));
    EXPECT_EQ(Get(other.get(), elsewhere), text);
    EXPECT_EQ(Get(other.get(), Path(elsewhere).AppendField(kEx, "markers").AppendItem(1).AppendField(kEx, "start")), "10");

    // Nested paths survive writing and reading the packet.
    auto reread = __XMPMeta__::Create();
    reread->Parse(other->Serialize());
    EXPECT_EQ(Get(reread.get(), elsewhere), text);
}

TEST(PathValues, SetMakesWhatIsMissingAndRefusesWhatItWouldOverwrite)
{
    auto meta = Packet();
    // A new item after the last one, and a new nested array.
    EXPECT_TRUE(zvmetadata::SetValue(meta.get(), MarkerStart(3), "30"));
    EXPECT_EQ(Get(meta.get(), MarkerStart(3)), "30");
    // Nothing of this path exists yet: the array, its first item and the field are made in one
    // call.
    const Path fresh = Path(kEx, "list").AppendItem(1).AppendField(kEx, "f");
    EXPECT_TRUE(zvmetadata::SetValue(meta.get(), fresh, "v"));
    EXPECT_EQ(Get(meta.get(), fresh), "v");

    // A new text keeps the language of the item it replaces.
    const Path english = Path(xmp::ns::kDC, "title").AppendItem(2);
    EXPECT_TRUE(zvmetadata::SetValue(meta.get(), english, "Other"));
    // Children are indexed from 0, so children[1] is the item the path calls 2.
    const xmp::Node& item = xmp::FindChild(meta->Root(), xmp::ns::kDC, "title")->children[1];
    EXPECT_EQ(item.value, "Other");
    EXPECT_EQ(xmp::FindQualifier(item, xmp::ns::kXML, "lang")->value, "en");

    // Taken after the successful changes, as the state that the refused ones must leave untouched.
    const std::string before = meta->Serialize();
    struct Refusal {
        const char* why;
        Path path;
        std::string value;
    };
    const Refusal refusals[] = {
        {"two past the last item", MarkerStart(5), "1"},
        {"through a simple value", Path(kEx, "title").AppendField(kEx, "x"), "1"},
        {"second item of a new array", Path(kEx, "newlist").AppendItem(2), "1"},
        {"text XML cannot hold", Path(kEx, "title"), std::string("a\0b", 3)},
        {"empty path", Path(), "1"},
        {"rdf name", Path(xmp::ns::kRDF, "li"), "1"},
    };
    for (const auto& r : refusals)
        EXPECT_FALSE(zvmetadata::SetValue(meta.get(), r.path, r.value)) << r.why;
    // A refusal must leave no half-built path behind: asking for item 2 of newlist, for instance,
    // may not leave an empty newlist.
    EXPECT_EQ(meta->Serialize(), before);
}

TEST(PathValues, DeleteMovesLaterItemsUp)
{
    auto meta = Packet();
    const Path firstMarker = Path(kEx, "tracks").AppendItem(1).AppendField(kEx, "markers").AppendItem(1);
    EXPECT_TRUE(zvmetadata::DeleteValue(meta.get(), firstMarker));
    // The old second marker now answers to index 1, so a path held across a deletion may name
    // another item.
    EXPECT_EQ(Get(meta.get(), MarkerStart(1)), "20");
    EXPECT_EQ(Get(meta.get(), MarkerStart(2)), "<none>");
    EXPECT_TRUE(zvmetadata::DeleteValue(meta.get(), Path(kEx, "title")));
    // Deleting reports whether something was there, so the second try on the same path gives
    // false.
    EXPECT_FALSE(zvmetadata::DeleteValue(meta.get(), Path(kEx, "title")));
    EXPECT_FALSE(zvmetadata::DeleteValue(meta.get(), Path(kEx, "tracks").AppendItem(4)));
}

// Keeps the paths that reach the overridable write step, so the test can see what the public
// WriteChanges passes on. It starts without a packet.
class RecordingProvider : public zvmetadata::TypicalProviderImpl {
public:
    RecordingProvider() : TypicalProviderImpl(nullptr) {}
    std::vector<Path> written;

protected:
    void DoWriteChanges(const std::vector<Path>& paths) override { written = paths; }
};

TEST(TypicalProvider, HoldsItsPacketAndTellsListenersOfResets)
{
    RecordingProvider provider;
    EXPECT_EQ(provider.MetaDataAccess(), nullptr);
    // Editable does not need a packet, whereas Present does and turns true only once one with the
    // property is set.
    EXPECT_TRUE(provider.QueryPathStatus(Path(kEx, "title"), zvmetadata::kPathStatus_Editable));
    EXPECT_FALSE(provider.QueryPathStatus(Path(kEx, "title"), zvmetadata::kPathStatus_Present));

    std::vector<bool> resets;
    provider.ConnectMetaDataReset([&](bool same) { resets.push_back(same); });
    auto meta = Packet();
    // Counts are compared with this base, so the check holds whatever number of references the
    // test itself has.
    const int base = meta->RefCount();
    provider.ResetMetaData(meta.get(), true);
    EXPECT_EQ(meta->RefCount(), base + 1);
    EXPECT_EQ(provider.MetaDataAccess(), meta.get());
    EXPECT_TRUE(provider.QueryPathStatus(Path(kEx, "title"), zvmetadata::kPathStatus_Present));
    EXPECT_NE(provider.DebugSerializedXMP().find("Song"), std::string::npos);
    // The three properties are those at the top of the packet: ex:title, dc:title and ex:tracks.
    // Nested fields do not count.
    EXPECT_NE(provider.DebugDescription(true, 2).find("  metadata provider: 3 properties"), std::string::npos);

    provider.ResetToEmptyMetaData(false);
    // The provider has let go of the old packet; it now holds an empty one, not null as at the
    // start.
    EXPECT_EQ(meta->RefCount(), base);
    ASSERT_NE(provider.MetaDataAccess(), nullptr);
    EXPECT_TRUE(provider.MetaDataAccess()->Empty());
    // Listeners got the flag of each reset, in order, one call per reset.
    EXPECT_EQ(resets, (std::vector<bool>{true, false}));

    provider.WriteChanges({Path(kEx, "title")});
    EXPECT_EQ(provider.written, std::vector<Path>{Path(kEx, "title")});
    EXPECT_FALSE(provider.WritesOwnChangeList());
}

} // namespace
