// Reading packets in the shapes other tools write, writing them in our one form, and the
// limits that keep outside packets from doing harm.
#include <gtest/gtest.h>

#include <string>

#include "xmp/TXMPMeta.h"
#include "xmp/XMPMeta.h"
#include "xmp/XMPNamespaces.h"
#include "xmp/XMP_Error.h"

namespace {

using xmp::ArrayForm;
using xmp::Node;
namespace ns = xmp::ns;

constexpr const char* kEx = "urn:example:schema/";

// Puts descriptions into the packet envelope as they are, without escaping, so they must already
// be XML. The rdf prefix is declared here and can be used freely; a description has to declare its
// other prefixes itself.
std::string Wrap(const std::string& descriptions)
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"urn:example:meta/\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
           descriptions + "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// A read error passes through as an exception, so tests that expect failure use ErrorOf or
// EXPECT_THROW instead.
boost::intrusive_ptr<__XMPMeta__> Parsed(const std::string& text)
{
    auto meta = __XMPMeta__::Create();
    meta->Parse(text);
    return meta;
}

/// Writes, reads back and writes again: the model and the text must not move.
void ExpectStableRoundTrip(const __XMPMeta__& meta)
{
    // Comparing models alone would miss output that changes with each save, and comparing text
    // alone would miss a value lost in the first write, so both are checked.
    const std::string written = meta.Serialize();
    auto again = Parsed(written);
    EXPECT_TRUE(again->Equals(meta)) << written;
    EXPECT_EQ(again->Serialize(), written);
}

// Turns the exception into its ID so that a table of cases can compare it. Text that reads without
// error gives -1, which shows up as a mismatch against the expected error.
int32_t ErrorOf(const std::string& text)
{
    auto meta = __XMPMeta__::Create();
    try {
        meta->Parse(text);
    } catch (const XMP_Error& e) {
        return e.GetID();
    }
    return -1;
}

// Other tools' shapes: several descriptions, attribute properties, language alternatives, the
// three array forms, nested structs in each struct form, URIs and qualifiers.
const char* const kForeignPacket = R"(
  <rdf:Description rdf:about="uuid:1" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:ex="urn:example:schema/"
      ex:rating="5" ex:label="Blue &amp; &quot;green&quot;">
    <dc:title><rdf:Alt>
      <rdf:li xml:lang="x-default">Take one</rdf:li>
      <rdf:li xml:lang="de-DE">Aufnahme eins</rdf:li>
    </rdf:Alt></dc:title>
    <dc:subject><rdf:Bag><rdf:li>drums</rdf:li><rdf:li>live</rdf:li></rdf:Bag></dc:subject>
  </rdf:Description>
  <rdf:Description about="uuid:1" xmlns:ex="urn:example:schema/">
    <ex:history><rdf:Seq>
      <rdf:li rdf:parseType="Resource"><ex:action>created</ex:action><ex:when>2024-05-01</ex:when></rdf:li>
      <rdf:li><rdf:Description ex:action="saved"><ex:tool><rdf:Description ex:name="rec" ex:version="2"/></ex:tool></rdf:Description></rdf:li>
      <rdf:li ex:action="exported" ex:when="2024-05-03"/>
    </rdf:Seq></ex:history>
    <ex:link rdf:resource="http://example.com/a?b=1&amp;c=2"/>
    <ex:tempo rdf:parseType="Resource"><rdf:value>120</rdf:value><ex:unit>bpm</ex:unit></ex:tempo>
    <ex:nested><rdf:Seq><rdf:li><rdf:Bag><rdf:li>inner</rdf:li></rdf:Bag></rdf:li></rdf:Seq></ex:nested>
    <ex:empty/>
    <ex:emptyStruct rdf:parseType="Resource"/>
    <ex:spaced>  two  spaces  </ex:spaced>
  </rdf:Description>)";

TEST(XMPPacket, ReadsOtherToolsShapes)
{
    auto meta = Parsed(Wrap(kForeignPacket));
    const Node& root = meta->Root();
    // The packet has two descriptions, one with rdf:about and one with a plain about. Both name
    // uuid:1, so they are read as one resource and their properties end up under one root.
    EXPECT_EQ(meta->GetObjectName(), "uuid:1");

    // Written as attributes in the packet, these become ordinary children, with the character
    // entities resolved.
    EXPECT_EQ(*xmp::ChildText(root, kEx, "rating"), "5");
    EXPECT_EQ(*xmp::ChildText(root, kEx, "label"), "Blue & \"green\"");

    const Node* title = xmp::FindChild(root, ns::kDC, "title");
    ASSERT_TRUE(title);
    EXPECT_TRUE(xmp::IsAltText(*title));
    // Languages are compared without regard to case, so "DE-de" finds the item marked "de-DE".
    EXPECT_EQ(xmp::LocalizedItem(*title, "DE-de")->value, "Aufnahme eins");
    // No French item exists, so the x-default one is given.
    EXPECT_EQ(xmp::LocalizedItem(*title, "fr")->value, "Take one");

    const Node* subject = xmp::FindChild(root, ns::kDC, "subject");
    ASSERT_TRUE(subject && subject->IsArray());
    EXPECT_EQ(subject->form, ArrayForm::Bag);
    ASSERT_EQ(subject->children.size(), 2u);
    EXPECT_EQ(subject->children[1].value, "live");

    // The three struct forms read alike.
    const Node* history = xmp::FindChild(root, kEx, "history");
    ASSERT_TRUE(history && history->form == ArrayForm::Seq);
    ASSERT_EQ(history->children.size(), 3u);
    // The items are written in turn with parseType="Resource", with an inner rdf:Description and
    // with attributes on the item itself. After reading, nothing of that difference is left.
    for (const Node& entry : history->children)
        EXPECT_TRUE(entry.IsStruct());
    EXPECT_EQ(*xmp::ChildText(history->children[0], kEx, "when"), "2024-05-01");
    const Node* tool = xmp::FindChild(history->children[1], kEx, "tool");
    ASSERT_TRUE(tool && tool->IsStruct());
    EXPECT_EQ(*xmp::ChildText(*tool, kEx, "version"), "2");
    EXPECT_EQ(*xmp::ChildText(history->children[2], kEx, "action"), "exported");

    const Node* link = xmp::FindChild(root, kEx, "link");
    ASSERT_TRUE(link);
    // rdf:resource yields a simple value holding the address, and the flag records that it was a
    // URI, so it can be written as one again.
    EXPECT_TRUE(link->isURI);
    EXPECT_EQ(link->value, "http://example.com/a?b=1&c=2");

    const Node* tempo = xmp::FindChild(root, kEx, "tempo");
    // A struct with an rdf:value field is not a struct: that field becomes the value, 120, and the
    // fields beside it, here the unit, become its qualifiers.
    ASSERT_TRUE(tempo && tempo->IsSimple());
    EXPECT_EQ(tempo->value, "120");
    ASSERT_TRUE(xmp::FindQualifier(*tempo, kEx, "unit"));
    EXPECT_EQ(xmp::FindQualifier(*tempo, kEx, "unit")->value, "bpm");

    const Node* nested = xmp::FindChild(root, kEx, "nested");
    ASSERT_TRUE(nested && nested->children.size() == 1u);
    EXPECT_TRUE(nested->children[0].IsArray());

    // An empty element reads as empty text, while the empty one with parseType="Resource" below
    // reads as a struct without fields. The two must stay distinct.
    EXPECT_EQ(*xmp::ChildText(root, kEx, "empty"), "");
    EXPECT_TRUE(xmp::FindChild(root, kEx, "emptyStruct")->IsStruct());
    // Spaces inside a value are content and are kept, including those at both ends, unlike the
    // line breaks and indentation between elements.
    EXPECT_EQ(*xmp::ChildText(root, kEx, "spaced"), "  two  spaces  ");

    ExpectStableRoundTrip(*meta);
}

TEST(XMPPacket, ShapesOfOneValueReadEqual)
{
    // One struct with the fields a and b, as child elements, as a mix of attribute and element, as
    // attributes alone, and under another prefix bound to the same namespace.
    const std::string shapes[] = {
        R"(<rdf:Description xmlns:ex="urn:example:schema/"><ex:s rdf:parseType="Resource"><ex:a>1</ex:a><ex:b>2</ex:b></ex:s></rdf:Description>)",
        R"(<rdf:Description xmlns:ex="urn:example:schema/"><ex:s><rdf:Description ex:a="1"><ex:b>2</ex:b></rdf:Description></ex:s></rdf:Description>)",
        R"(<rdf:Description xmlns:ex="urn:example:schema/"><ex:s ex:a="1" ex:b="2"/></rdf:Description>)",
        R"(<rdf:Description xmlns:e2="urn:example:schema/"><e2:s><rdf:Description><e2:a>1</e2:a><e2:b>2</e2:b></rdf:Description></e2:s></rdf:Description>)",
    };
    auto first = Parsed(Wrap(shapes[0]));
    for (const auto& shape : shapes) {
        auto meta = Parsed(Wrap(shape));
        EXPECT_TRUE(meta->Equals(*first)) << shape;
        // The text must match too, so the prefix e2 from the last shape does not survive into the
        // output; names are identified by namespace, not by prefix.
        EXPECT_EQ(meta->Serialize(), first->Serialize());
    }
}

TEST(XMPPacket, TextThatReadersChangeIsWrittenSafely)
{
    auto meta = __XMPMeta__::Create();
    Node& root = meta->Root();
    // Holds markup characters, the sequence that ends a CDATA section, and a trailing space. An
    // XML reader turns a raw carriage return and line feed into a single line feed, so the return
    // survives only if it is written as a character reference.
    xmp::SetChild(root, xmp::MakeSimple(kEx, "text", "a&b<c>\"d\" ]]> \r\n\tend "));
    // A URI is written into an attribute, where a raw tab or line break would be read back as a
    // space and a quote would end the value.
    Node uri = xmp::MakeSimple(kEx, "uri", "say \"hi\"\tand\nbye");
    uri.isURI = true;
    xmp::SetChild(root, uri);
    Node qualified = xmp::MakeSimple(kEx, "q", "v");
    xmp::SetQualifier(qualified, kEx, "note", "n");
    xmp::SetQualifier(qualified, ns::kXML, "lang", "en");
    // The language was set after the note, yet it comes first: SetQualifier keeps xml:lang at the
    // front, an order that writing insists on.
    EXPECT_EQ(qualified.qualifiers.front().name, "lang");
    xmp::SetChild(root, qualified);
    // A struct can have a language of its own; it has to stay a qualifier and not turn into
    // another field when read back.
    Node structWithLang = xmp::MakeStruct(kEx, "st");
    xmp::SetChild(structWithLang, xmp::MakeSimple(kEx, "f", ""));
    xmp::SetQualifier(structWithLang, ns::kXML, "lang", "fr");
    xmp::SetChild(root, structWithLang);
    // An array without items still has to keep its form, so it may not shrink to an empty text.
    xmp::SetChild(root, xmp::MakeArray(kEx, "none", ArrayForm::Alt));
    meta->SetObjectName("a\"b");
    ExpectStableRoundTrip(*meta);
}

TEST(XMPPacket, WritingRefusesWhatCannotStandInXml)
{
    struct Case {
        const char* why;
        Node node;
    };
    Node badQualifier = xmp::MakeSimple(kEx, "q", "v");
    // Appended directly, because SetQualifier would move the language to the front and so hide the
    // order this case is about.
    badQualifier.qualifiers.push_back(xmp::MakeSimple(kEx, "x", "1"));
    badQualifier.qualifiers.push_back(xmp::MakeSimple(ns::kXML, "lang", "en")); // not first
    // The control character is given with its length, and the lone byte 0xC3 opens a two-byte
    // UTF-8 sequence that never gets its second byte. The name "1p" fails because an XML name
    // cannot begin with a digit.
    const Case cases[] = {
        {"control character", xmp::MakeSimple(kEx, "p", std::string("a\x01", 2))},
        {"broken UTF-8", xmp::MakeSimple(kEx, "p", "\xC3")},
        {"no namespace", xmp::MakeSimple("", "p", "v")},
        {"bad name", xmp::MakeSimple(kEx, "1p", "v")},
        {"rdf name", xmp::MakeSimple(ns::kRDF, "li", "v")},
        {"misplaced language", badQualifier},
    };
    for (const auto& c : cases) {
        auto meta = __XMPMeta__::Create();
        // Added straight to the list of children. Such nodes can be built without complaint; it is
        // the writer that must refuse them.
        meta->Root().children.push_back(c.node);
        EXPECT_THROW(meta->Serialize(), XMP_Error) << c.why;
    }
}

TEST(XMPPacket, RefusesHarmfulAndBrokenPackets)
{
    const std::string description = R"(<rdf:Description xmlns:ex="urn:example:schema/"><ex:a>1</ex:a></rdf:Description>)";
    struct Case {
        const char* why;
        std::string text;
        int32_t id;
    };
    // The error tells how far reading got. Text that is not well-formed or has a document type
    // gives BadXML, sound XML without a packet gives BadXMP, and a packet whose structure breaks
    // the rules gives BadRDF. The cut at 120 characters falls inside the rdf:RDF start tag. The
    // doubled description fails because both parts define ex:a for the same resource, and the pair
    // with about values a and b because a packet describes only one.
    const Case cases[] = {
        {"document type", "<!DOCTYPE rdf:RDF [<!ENTITY e \"x\">]>" + Wrap(description), kXMPErr_BadXML},
        {"external entity", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>", kXMPErr_BadXML},
        {"malformed", Wrap(description).substr(0, 120), kXMPErr_BadXML},
        {"not a packet", "<song><title>x</title></song>", kXMPErr_BadXMP},
        {"literal parse type",
         Wrap(R"(<rdf:Description xmlns:ex="urn:example:schema/"><ex:a rdf:parseType="Literal"><b/></ex:a></rdf:Description>)"),
         kXMPErr_BadRDF},
        {"property twice", Wrap(description + description), kXMPErr_BadRDF},
        {"two resources",
         Wrap(R"(<rdf:Description rdf:about="a" xmlns:ex="urn:example:schema/"><ex:a>1</ex:a></rdf:Description>)"
              R"(<rdf:Description rdf:about="b" xmlns:ex="urn:example:schema/"><ex:b>1</ex:b></rdf:Description>)"),
         kXMPErr_BadRDF},
        {"mixed content",
         Wrap(R"(<rdf:Description xmlns:ex="urn:example:schema/"><ex:a>t<ex:b>1</ex:b></ex:a></rdf:Description>)"), kXMPErr_BadRDF},
        {"two values",
         Wrap(R"(<rdf:Description xmlns:ex="urn:example:schema/"><ex:a><rdf:Bag/><rdf:Seq/></ex:a></rdf:Description>)"), kXMPErr_BadRDF},
        {"item outside an array",
         Wrap(R"(<rdf:Description xmlns:ex="urn:example:schema/"><rdf:li>1</rdf:li></rdf:Description>)"), kXMPErr_BadRDF},
        {"unqualified property", Wrap(R"(<rdf:Description><a>1</a></rdf:Description>)"), kXMPErr_BadRDF},
        {"text beside descriptions", Wrap("stray" + description), kXMPErr_BadRDF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.text), c.id) << c.why;
}

// Builds a packet with exactly the given number of nested elements, without the outer meta element
// that Wrap adds, as that would count as a level too.
std::string Nested(int depth)
{
    // rdf:RDF and rdf:Description are the first two levels.
    std::string open, close;
    // For a depth of 256 this adds 254 structs inside the two fixed levels; for 2 or less it adds
    // none.
    for (int i = 2; i < depth; ++i) {
        open += "<ex:s rdf:parseType=\"Resource\">";
        close += "</ex:s>";
    }
    return "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "xmlns:ex=\"urn:example:schema/\">" +
           open + close + "</rdf:Description></rdf:RDF>";
}

TEST(XMPPacket, RefusesPacketsTooLargeOrTooDeep)
{
    // The limit is inclusive: 256 levels are read and 257 are not. The round trip also shows that
    // the deepest packet accepted can be written in a form that is accepted again.
    auto meta = Parsed(Nested(256));
    ExpectStableRoundTrip(*meta);
    EXPECT_EQ(ErrorOf(Nested(257)), kXMPErr_BadXML);

    std::string big = Wrap(R"(<rdf:Description xmlns:ex="urn:example:schema/"><ex:a>1</ex:a></rdf:Description>)");
    // Trailing spaces bring the text to exactly the maximum size, which is still allowed; the
    // single space added afterwards goes over it. The padding changes no content, so size alone
    // decides.
    big.append(__XMPMeta__::kMaxPacketSize - big.size(), ' ');
    EXPECT_NO_THROW(Parsed(big));
    big += ' ';
    EXPECT_EQ(ErrorOf(big), kXMPErr_TooLarge);
}

TEST(XMPPacket, FailedReadLeavesThePacketAsItWas)
{
    auto meta = Parsed(Wrap(kForeignPacket));
    const std::string before = meta->Serialize();
    // The text breaks off inside its first tag. The object already holds a full packet, so a
    // reader that cleared or filled it while parsing would be caught by the comparison that
    // follows.
    EXPECT_THROW(meta->Parse("<rdf:RDF"), XMP_Error);
    EXPECT_EQ(meta->Serialize(), before);

    // Empty text is no error and replaces the content with empty metadata, which can be written
    // and read back like any other.
    meta->Parse("");
    EXPECT_TRUE(meta->Empty());
    EXPECT_TRUE(Parsed(meta->Serialize())->Empty());
    // A meta wrapper without a description is empty metadata.
    EXPECT_TRUE(Parsed("<x:xmpmeta xmlns:x=\"urn:example:meta/\"/>")->Empty());
}

TEST(XMPClient, HandlesCountReferencesAndClonesAreIndependent)
{
    auto meta = Parsed(Wrap(kForeignPacket));
    // A plain pointer without a reference of its own; meta keeps the object alive for the whole
    // test.
    __XMPMeta__* raw = meta.get();
    // Counts are compared with this starting point, so the test does not depend on how many
    // references Parsed leaves.
    const int base = raw->RefCount();
    {
        SXMPMeta wrapped(raw);
        EXPECT_EQ(raw->RefCount(), base + 1);
        SXMPMeta other;
        // Assignment shares the same object and adds a reference; the content is not copied.
        other = wrapped;
        EXPECT_EQ(raw->RefCount(), base + 2);
        // A clone is a new object with equal content, held by this one handle, so its count is 1
        // and the original's does not change.
        SXMPMeta copy = wrapped.Clone(0);
        EXPECT_NE(copy.GetInternalRef(), raw);
        EXPECT_EQ(copy.GetInternalRef()->RefCount(), 1);
        EXPECT_TRUE(copy.GetInternalRef()->Equals(*raw));
        // Changes the clone alone. The title must still be found in the original, which a copy
        // sharing its nodes would fail.
        xmp::RemoveChild(copy.GetInternalRef()->Root(), ns::kDC, "title");
        EXPECT_TRUE(xmp::FindChild(raw->Root(), ns::kDC, "title"));
        // Options other than 0 are refused here, and the count checked after the block shows that
        // the failed call kept no reference.
        EXPECT_THROW(wrapped.Clone(1), XMP_Error);
    }
    // Both handles on the original are gone, so each must have given back exactly one reference.
    EXPECT_EQ(raw->RefCount(), base);
    EXPECT_THROW(SXMPMeta(nullptr), XMP_Error);
    // A handle made without an argument owns a fresh empty object, so there is always something
    // behind GetInternalRef.
    SXMPMeta empty;
    EXPECT_TRUE(empty.GetInternalRef()->Empty());
}

TEST(XMPValue, CanonicalFormIgnoresFieldOrderAndPrefixes)
{
    auto a = Parsed(Wrap(R"(<rdf:Description xmlns:ex="urn:example:schema/" xmlns:o="urn:other/">)"
                         R"(<ex:s rdf:parseType="Resource"><o:b>2</o:b><ex:a>1</ex:a></ex:s></rdf:Description>)"));
    auto b = Parsed(Wrap(R"(<rdf:Description xmlns:p="urn:example:schema/" xmlns:q="urn:other/">)"
                         R"(<p:s p:a="1" q:b="2"/></rdf:Description>)"));
    const Node& sa = *xmp::FindChild(a->Root(), kEx, "s");
    const Node& sb = *xmp::FindChild(b->Root(), kEx, "s");
    // Comparing nodes with == respects the order of fields: b comes before a in the first struct
    // and after it in the second. The serialised form puts them in one order, which is why the
    // texts below can match.
    EXPECT_FALSE(sa == sb); // the fields are in another order
    const std::string text = xmp::SerializeValue(sa);
    EXPECT_EQ(text, xmp::SerializeValue(sb));
    EXPECT_TRUE(xmp::LooksLikeSerializedValue(text));
    // Reading the text back and writing it again must give the same text, so the form can be used
    // to compare or store values.
    Node back = xmp::ParseValue(text);
    EXPECT_EQ(xmp::SerializeValue(back), text);
    EXPECT_EQ(*xmp::ChildText(back, "urn:other/", "b"), "2");
    EXPECT_FALSE(xmp::LooksLikeSerializedValue("plain text"));
    // A value's own name is no part of its form.
    const std::string simple = xmp::SerializeValue(xmp::MakeSimple(kEx, "p", "v"));
    // The name and namespace belong to the property that holds the value, so equal values under
    // different properties have the same form.
    EXPECT_EQ(simple.find(kEx), std::string::npos);
    EXPECT_EQ(xmp::SerializeValue(xmp::ParseValue(simple)), simple);
}

} // namespace
