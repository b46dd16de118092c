// Reading the RDF/XML forms of packets: every form a writer may choose for the same value is
// turned into the same node tree.

#include <set>
#include <utility>

#include "RdfForm.h"
#include "xmp/XMPMeta.h"
#include "xmp/XMPNamespaces.h"
#include "xmp/XMP_Error.h"
#include "zvcore/xml/XmlTree.h"

namespace xmp::rdf {

namespace {

using zvcore::xml::XmlAttribute;
using zvcore::xml::XmlElement;

// Never returns, so a reader can end any branch with it and needs no value to hand back.
[[noreturn]] void Bad(const std::string& why) { throw XMP_Error(kXMPErr_BadRDF, why); }

bool IsRdf(const XmlElement& e, std::string_view local) { return e.ns == ns::kRDF && e.local == local; }

// Empty text counts as blank too. Only the four XML white space characters are skipped, so a
// no-break space is already content.
bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string Describe(const std::string& ns, const std::string& local)
{
    if (ns == ns::kRDF)
        return "rdf:" + local;
    return "{" + ns + "}" + local;
}

/// Adds named nodes to a struct, refusing a name met twice.
class FieldAdder {
public:
    explicit FieldAdder(Node& target) : target_(target) {}
    void Add(Node field)
    {
        // The set stores its own copies of the namespace and name, so the field can still be moved
        // into the target afterwards.
        if (!seen_.emplace(field.ns, field.name).second)
            Bad("the property " + Describe(field.ns, field.name) + " is given twice");
        target_.children.push_back(std::move(field));
    }

private:
    Node& target_;
    std::set<std::pair<std::string, std::string>> seen_;
};

// Of the RDF names only rdf:type may name a property, and no name of the xml namespace may.
// CheckNode applies the same rule before writing, so the two must change together.
void CheckPropertyName(const std::string& ns, const std::string& local)
{
    if (ns.empty())
        Bad("the property " + local + " has no namespace");
    if (ns == ns::kXML || (ns == ns::kRDF && local != "type"))
        Bad(Describe(ns, local) + " cannot name a property");
}

// A second language can come from nesting: a property with xml:lang whose inner rdf:value has one
// as well is refused. SetQualifier puts the language first even when other qualifiers are already
// there, which CheckNode demands.
void AddLanguage(Node& value, const std::string& lang)
{
    if (FindQualifier(value, ns::kXML, "lang"))
        Bad("a value has two languages");
    SetQualifier(value, ns::kXML, "lang", lang);
}

// Appending is enough here, as xml:lang never arrives this way: the callers keep names of the xml
// namespace out or refuse them.
void AddQualifier(Node& value, Node qualifier)
{
    if (FindQualifier(value, qualifier.ns, qualifier.name))
        Bad("the qualifier " + Describe(qualifier.ns, qualifier.name) + " is given twice");
    value.qualifiers.push_back(std::move(qualifier));
}

Node ReadValueOf(const XmlElement& e);

Node ReadProperty(const XmlElement& e)
{
    CheckPropertyName(e.ns, e.local);
    // ReadValueOf gives a nameless node, which array items and rdf:value keep. Properties, fields
    // and qualifiers get their name here, after the value is complete.
    Node n = ReadValueOf(e);
    n.ns = e.ns;
    n.name = e.local;
    return n;
}

/// A struct from attribute and element fields; with an "rdf:value" among them, that value with
/// the other fields as its qualifiers.
Node ReadFields(const std::vector<const XmlAttribute*>& attrs, const std::vector<XmlElement>& elements)
{
    // The search for rdf:value comes first, because its presence decides what all the other
    // entries mean. With rdf:value "5" and x:unit "cm" the result is the simple value "5" with the
    // qualifier x:unit; with x:unit alone it is a struct with one field.
    const XmlAttribute* valueAttr = nullptr;
    const XmlElement* valueElement = nullptr;
    for (const XmlAttribute* a : attrs)
        if (a->ns == ns::kRDF && a->local == "value")
            valueAttr = a;
    for (const auto& e : elements) {
        if (IsRdf(e, "value")) {
            if (valueElement || valueAttr)
                Bad("a value is given twice");
            valueElement = &e;
        }
    }
    if (!valueAttr && !valueElement) {
        Node s;
        s.kind = NodeKind::Struct;
        FieldAdder adder(s);
        for (const XmlAttribute* a : attrs) {
            CheckPropertyName(a->ns, a->local);
            adder.Add(MakeSimple(a->ns, a->local, a->value));
        }
        for (const auto& e : elements)
            adder.Add(ReadProperty(e));
        return s;
    }
    // The inner value may be a struct or an array and may have brought qualifiers of its own. The
    // outer entries join those, so AddQualifier also refuses a name that is given on both levels.
    Node v = valueAttr ? MakeSimple({}, {}, valueAttr->value) : ReadValueOf(*valueElement);
    for (const XmlAttribute* a : attrs) {
        if (a == valueAttr)
            continue;
        CheckPropertyName(a->ns, a->local);
        AddQualifier(v, MakeSimple(a->ns, a->local, a->value));
    }
    for (const auto& e : elements)
        if (&e != valueElement)
            AddQualifier(v, ReadProperty(e));
    return v;
}

/// The fields of an "rdf:Description" inside a property.
Node ReadInnerDescription(const XmlElement& d)
{
    // Of the RDF attributes only rdf:value is passed on; about, ID and nodeID are accepted and
    // dropped, since a nested value has no place to keep them.
    std::vector<const XmlAttribute*> attrs;
    for (const auto& a : d.attributes) {
        if (a.ns == ns::kRDF) {
            if (a.local == "value")
                attrs.push_back(&a);
            else if (a.local != "about" && a.local != "ID" && a.local != "nodeID")
                Bad("rdf:" + a.local + " is not allowed on a description");
        } else if (a.ns == ns::kXML) {
            // An xml:lang on the description itself is dropped. A language reaches the value only
            // from the property element, the array item or an rdf:value element.
            continue;
        } else if (a.ns.empty()) {
            Bad("the attribute " + a.local + " has no namespace");
        } else {
            attrs.push_back(&a);
        }
    }
    if (!IsBlank(d.text))
        Bad("a description holds text");
    return ReadFields(attrs, d.children);
}

Node ReadArray(const XmlElement& a)
{
    Node arr;
    arr.kind = NodeKind::Array;
    // Whatever is neither Seq nor Alt becomes a Bag, which holds because ReadValueOf lets only the
    // three array elements through to this function.
    arr.form = a.local == "Seq" ? ArrayForm::Seq : a.local == "Alt" ? ArrayForm::Alt : ArrayForm::Bag;
    if (!IsBlank(a.text))
        Bad("an array holds text");
    arr.children.reserve(a.children.size());
    for (const auto& item : a.children) {
        if (!IsRdf(item, "li"))
            Bad("an array holds " + Describe(item.ns, item.local) + " instead of rdf:li");
        arr.children.push_back(ReadValueOf(item));
    }
    return arr;
}

/// The value of a property element, an array item or an "rdf:value" element.
Node ReadValueOf(const XmlElement& e)
{
    // Attributes are first sorted by role, because their meaning depends on which others stand
    // beside them and not on their order. The branches below are then tried in turn: parseType,
    // resource, child elements, property attributes, plain text. A branch refuses content that
    // belongs to another form, so no part of a mixed element is silently lost. ID, nodeID and
    // datatype are accepted but not kept.
    const std::string* parseType = nullptr;
    const std::string* resource = nullptr;
    const std::string* lang = nullptr;
    std::vector<const XmlAttribute*> props;
    for (const auto& a : e.attributes) {
        if (a.ns == ns::kRDF) {
            if (a.local == "parseType")
                parseType = &a.value;
            else if (a.local == "resource")
                resource = &a.value;
            else if (a.local == "value")
                props.push_back(&a);
            else if (a.local != "ID" && a.local != "nodeID" && a.local != "datatype")
                Bad("rdf:" + a.local + " is not allowed on a property");
        } else if (a.ns == ns::kXML) {
            if (a.local == "lang")
                lang = &a.value;
        } else if (a.ns.empty()) {
            Bad("the attribute " + a.local + " has no namespace");
        } else {
            props.push_back(&a);
        }
    }

    Node v;
    if (parseType) {
        if (*parseType != "Resource")
            Bad("rdf:parseType=\"" + *parseType + "\" is not allowed");
        if (resource || !props.empty())
            Bad("a resource property holds attributes");
        if (!IsBlank(e.text))
            Bad("a resource property holds text");
        // Without child elements this gives a struct with no fields, while a plain empty element
        // gives an empty simple value. The writer relies on this difference for empty structs.
        v = ReadFields({}, e.children);
    } else if (resource) {
        // Even white space counts as content here, unlike in the branches that test with IsBlank.
        if (!e.children.empty() || !e.text.empty())
            Bad("a resource reference holds content");
        v.isURI = true;
        v.value = *resource;
        for (const XmlAttribute* a : props) {
            // The URI is already the value, so an rdf:value beside it would be a second one. Other
            // attributes become qualifiers.
            if (a->ns == ns::kRDF)
                Bad("a resource reference holds rdf:value");
            AddQualifier(v, MakeSimple(a->ns, a->local, a->value));
        }
    } else if (!e.children.empty()) {
        if (!IsBlank(e.text))
            Bad("a property holds both text and elements");
        if (!props.empty())
            Bad("a property holds both attributes and elements");
        if (e.children.size() != 1)
            Bad("a property holds several values");
        const XmlElement& c = e.children.front();
        if (IsRdf(c, "Bag") || IsRdf(c, "Seq") || IsRdf(c, "Alt"))
            v = ReadArray(c);
        else if (IsRdf(c, "Description"))
            v = ReadInnerDescription(c);
        else
            Bad("a property holds " + Describe(c.ns, c.local) + ", which is not a value");
    } else if (!props.empty()) {
        if (!IsBlank(e.text))
            Bad("a property holds both text and attributes");
        // An element with only attributes is short for a struct or, with rdf:value among them, for
        // a qualified value; ReadFields decides which.
        v = ReadFields(props, {});
    } else {
        // The text is kept exactly as it stands, with leading and trailing white space.
        v.value = e.text;
    }
    // The language is added last, because several branches assign a whole new node to v and would
    // wipe a qualifier set earlier.
    if (lang)
        AddLanguage(v, *lang);
    return v;
}

// Searches depth first, so the first rdf:RDF in document order wins, however deeply it is wrapped.
// The pointer leads into the given tree and lives only as long as that tree.
const XmlElement* FindRdf(const XmlElement& e)
{
    if (IsRdf(e, "RDF"))
        return &e;
    for (const auto& c : e.children)
        if (const XmlElement* found = FindRdf(c))
            return found;
    return nullptr;
}

void ReadTopDescription(const XmlElement& d, FieldAdder& adder, std::string& about, bool& haveAbout)
{
    auto takeAbout = [&](const std::string& text) {
        // An empty name gives way to a later one and never replaces one already found. The names
        // "", "a", "" in turn leave "a", while "a" followed by "b" is refused.
        if (!haveAbout || about.empty()) {
            about = text;
            haveAbout = true;
        } else if (!text.empty() && text != about) {
            Bad("the packet describes two resources");
        }
    };
    for (const auto& a : d.attributes) {
        if (a.ns == ns::kRDF) {
            if (a.local == "about")
                takeAbout(a.value);
            else if (a.local != "ID" && a.local != "nodeID")
                Bad("rdf:" + a.local + " is not allowed on a description");
        } else if (a.ns == ns::kXML) {
            continue;
        } else if (a.ns.empty()) {
            if (a.local != "about")
                Bad("the attribute " + a.local + " has no namespace");
            takeAbout(a.value); // older writers leave the prefix out
        } else {
            CheckPropertyName(a.ns, a.local);
            adder.Add(MakeSimple(a.ns, a.local, a.value));
        }
    }
    if (!IsBlank(d.text))
        Bad("a description holds text");
    for (const auto& e : d.children)
        adder.Add(ReadProperty(e));
}

void ReadRdfDocument(const XmlElement& rdf, std::string& about, Node& root)
{
    if (!IsBlank(rdf.text))
        Bad("rdf:RDF holds text");
    // One adder serves all descriptions: properties spread over several of them are merged into
    // one root, and a name repeated in a second description is still caught.
    FieldAdder adder(root);
    bool haveAbout = false;
    for (const auto& d : rdf.children) {
        if (!IsRdf(d, "Description"))
            Bad("rdf:RDF holds " + Describe(d.ns, d.local) + " instead of rdf:Description");
        ReadTopDescription(d, adder, about, haveAbout);
    }
}

zvcore::xml::XmlDocument ReadXml(std::string_view text)
{
    // Checked before parsing so that an oversized packet is reported as kXMPErr_TooLarge; every
    // failure of the parser itself becomes kXMPErr_BadXML.
    if (text.size() > __XMPMeta__::kMaxPacketSize)
        throw XMP_Error(kXMPErr_TooLarge, "the packet is larger than 16 MiB");
    zvcore::xml::XmlDocument doc;
    zvcore::xml::XmlReadLimits limits;
    limits.maxBytes = __XMPMeta__::kMaxPacketSize;
    // The functions above recurse along the element tree and keep no depth count of their own, so
    // the limit has to be set here.
    limits.maxDepth = __XMPMeta__::kMaxDepth;
    std::string error;
    if (!zvcore::xml::ReadXmlDocument(text, doc, limits, &error))
        throw XMP_Error(kXMPErr_BadXML, error);
    return doc;
}

} // namespace

// The outputs are reset first, so blank text yields an empty packet and no error. A failure
// further on can leave them partly filled, so a caller that must keep its old content has to pass
// temporaries.
void ReadPacket(std::string_view text, std::string& about, Node& root)
{
    about.clear();
    root = Node();
    root.kind = NodeKind::Struct;
    if (IsBlank(text))
        return;
    const zvcore::xml::XmlDocument doc = ReadXml(text);
    const XmlElement* rdf = FindRdf(doc.root);
    // Only the local name of the root element is compared, whatever its namespace is.
    if (!rdf) {
        // A meta wrapper without a description is an empty packet.
        if (doc.root.local == "xmpmeta" || doc.root.local == "xapmeta")
            return;
        throw XMP_Error(kXMPErr_BadXMP, "the document holds no rdf:RDF");
    }
    ReadRdfDocument(*rdf, about, root);
}

// Stricter than ReadPacket: the root must itself be rdf:RDF with one description that holds one
// rdf:value, and blank text is not taken as empty. The node comes back without a name, so a caller
// that needs one must set it.
Node ReadValue(std::string_view text)
{
    const zvcore::xml::XmlDocument doc = ReadXml(text);
    const XmlElement& rdf = doc.root;
    if (!IsRdf(rdf, "RDF") || rdf.children.size() != 1 || !IsRdf(rdf.children.front(), "Description"))
        throw XMP_Error(kXMPErr_BadXMP, "the text is not a single value");
    const XmlElement& d = rdf.children.front();
    if (d.children.size() != 1 || !IsRdf(d.children.front(), "value"))
        throw XMP_Error(kXMPErr_BadXMP, "the text is not a single value");
    return ReadValueOf(d.children.front());
}

} // namespace xmp::rdf
