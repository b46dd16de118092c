/*
 * Builds, searches, edits and checks the node tree that the RDF reader fills and the writer walks.
 * Lookups run linearly by namespace and name over children or qualifiers and return pointers into
 * those vectors, which adding or removing entries can invalidate. The language functions treat an
 * Alt array whose items all have xml:lang as one text in several languages. Edits do not enforce
 * the rules of a writable tree; CheckNode does, and the writer calls it before it writes.
 */
#include "xmp/XMPNode.h"

#include <algorithm>
#include <set>

#include "xmp/XMPNamespaces.h"
#include "xmp/XMP_Error.h"

namespace xmp {

Node MakeSimple(std::string ns, std::string name, std::string value)
{
    Node n;
    n.ns = std::move(ns);
    n.name = std::move(name);
    n.value = std::move(value);
    return n;
}

Node MakeStruct(std::string ns, std::string name)
{
    Node n;
    n.ns = std::move(ns);
    n.name = std::move(name);
    n.kind = NodeKind::Struct;
    return n;
}

Node MakeArray(std::string ns, std::string name, ArrayForm form)
{
    Node n;
    n.ns = std::move(ns);
    n.name = std::move(name);
    n.kind = NodeKind::Array;
    n.form = form;
    return n;
}

namespace {

template <class N>
auto FindNamed(std::vector<N>& nodes, std::string_view ns, std::string_view name)
{
    return std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.ns == ns && n.name == name; });
}

bool IsXmlLang(const Node& n) { return n.ns == ns::kXML && n.name == "lang"; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares without regard to ASCII case and without the locale, so "en-US" equals "EN-us". There
// is no prefix matching: "en" does not match "en-US".
bool SameLanguage(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace

const Node* FindChild(const Node& parent, std::string_view ns, std::string_view name)
{
    // The cast only lets the shared lookup take the vector; nothing is changed through it.
    auto& children = const_cast<std::vector<Node>&>(parent.children);
    auto it = FindNamed(children, ns, name);
    return it == children.end() ? nullptr : &*it;
}

Node* FindChild(Node& parent, std::string_view ns, std::string_view name)
{
    auto it = FindNamed(parent.children, ns, name);
    return it == parent.children.end() ? nullptr : &*it;
}

// A child of the same name is replaced where it stands, so the order of fields is kept, but its
// old qualifiers and children are gone. The returned reference holds until the parent's children
// change.
Node& SetChild(Node& parent, Node child)
{
    auto it = FindNamed(parent.children, child.ns, child.name);
    if (it != parent.children.end()) {
        *it = std::move(child);
        return *it;
    }
    parent.children.push_back(std::move(child));
    return parent.children.back();
}

bool RemoveChild(Node& parent, std::string_view ns, std::string_view name)
{
    auto it = FindNamed(parent.children, ns, name);
    if (it == parent.children.end())
        return false;
    parent.children.erase(it);
    return true;
}

const Node* FindQualifier(const Node& node, std::string_view ns, std::string_view name)
{
    for (const auto& q : node.qualifiers)
        if (q.ns == ns && q.name == name)
            return &q;
    return nullptr;
}

// An existing qualifier is replaced as a whole in its old position. A new xml:lang goes to the
// front, because CheckNode accepts it only there.
void SetQualifier(Node& node, std::string ns, std::string name, std::string value)
{
    auto it = FindNamed(node.qualifiers, ns, name);
    if (it != node.qualifiers.end()) {
        *it = MakeSimple(std::move(ns), std::move(name), std::move(value));
        return;
    }
    Node q = MakeSimple(std::move(ns), std::move(name), std::move(value));
    if (IsXmlLang(q))
        node.qualifiers.insert(node.qualifiers.begin(), std::move(q));
    else
        node.qualifiers.push_back(std::move(q));
}

// Null means that the child is absent or is not a simple value; a child with empty text gives a
// pointer to an empty string.
const std::string* ChildText(const Node& parent, std::string_view ns, std::string_view name)
{
    const Node* child = FindChild(parent, ns, name);
    return child && child->IsSimple() ? &child->value : nullptr;
}

bool IsAltText(const Node& node)
{
    if (!node.IsArray() || node.form != ArrayForm::Alt)
        return false;
    // An array without items passes, since all_of is true for an empty range. SetLocalizedDefault
    // can therefore fill such an array, while LocalizedItem has to test for emptiness itself.
    return std::all_of(node.children.begin(), node.children.end(), [](const Node& item) {
        return item.IsSimple() && FindQualifier(item, ns::kXML, "lang");
    });
}

// Prefers the language asked for, then the first x-default, then the first item. With items en,
// x-default and de, asking for de gives the third and asking for fr gives the second; without the
// x-default, fr would give en.
const Node* LocalizedItem(const Node& alt, std::string_view lang)
{
    if (!IsAltText(alt) || alt.children.empty())
        return nullptr;
    const Node* fallback = nullptr;
    for (const auto& item : alt.children) {
        const std::string& itemLang = FindQualifier(item, ns::kXML, "lang")->value;
        if (SameLanguage(itemLang, lang))
            return &item;
        if (!fallback && SameLanguage(itemLang, "x-default"))
            fallback = &item;
    }
    return fallback ? fallback : &alt.children.front();
}

void SetLocalizedDefault(Node& node, std::string value)
{
    // Anything that is not a language alternative is turned into an empty one and loses its
    // content, but keeps its name and qualifiers. Value and URI flag must be reset because
    // CheckNode refuses them on an array.
    if (!IsAltText(node)) {
        node.kind = NodeKind::Array;
        node.form = ArrayForm::Alt;
        node.isURI = false;
        node.value.clear();
        node.children.clear();
    }
    for (auto& item : node.children) {
        if (SameLanguage(FindQualifier(item, ns::kXML, "lang")->value, "x-default")) {
            item.value = std::move(value);
            return;
        }
    }
    Node item = MakeSimple({}, {}, std::move(value));
    SetQualifier(item, ns::kXML, "lang", "x-default");
    // The default goes in front, and the other languages keep their order behind it.
    node.children.insert(node.children.begin(), std::move(item));
}

// Decodes one UTF-8 character per turn and refuses malformed sequences as well as characters XML
// does not allow. The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC, which passes. Empty text is
// valid.
bool IsValidText(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        uint32_t c = *p;
        int extra = 0;
        if (c < 0x80) {
        } else if ((c & 0xE0) == 0xC0) {
            c &= 0x1F, extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            c &= 0x0F, extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            c &= 0x07, extra = 3;
        } else {
            return false;
        }
        // A character cut off at the end of the text is refused before its missing bytes would be
        // read.
        if (end - p < extra + 1)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // Indexed by the number of continuation bytes: the smallest value that needs that length.
        // The bytes C0 AF decode to 0x2F, which is below 0x80 and so refused.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (c < kMin[extra])
            return false; // overlong
        // Leaves out most control characters, the surrogates D800 to DFFF, FFFE and FFFF, and
        // values above 10FFFF, which a four-byte sequence could still produce.
        const bool xmlChar = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!xmlChar)
            return false;
        p += extra + 1;
    }
    return true;
}

// Names are checked without a prefix, so a colon is refused; QName adds the prefix later. Every
// non-ASCII character passes in any position. "a-2" is valid, "2a" and "a b" are not.
bool IsValidName(std::string_view name)
{
    if (name.empty() || !IsValidText(name))
        return false;
    auto start = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; };
    auto rest = [&](unsigned char c) { return start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    if (!start(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) { return rest(static_cast<unsigned char>(c)); });
}

// Checks the whole tree below the node and throws at the first breach. Pass false for named where
// the node's own name is not written, as for the root, array items and single values.
void CheckNode(const Node& node, bool named)
{
    if (named) {
        if (node.ns.empty() || !IsValidText(node.ns) || !IsValidName(node.name))
            throw XMP_Error(kXMPErr_BadXMP, "a property has no valid name");
        if (node.ns == ns::kRDF && node.name != "type")
            throw XMP_Error(kXMPErr_BadXMP, "rdf:" + node.name + " cannot name a property");
        if (node.ns == ns::kXML)
            throw XMP_Error(kXMPErr_BadXMP, "xml:" + node.name + " cannot name a property");
    }
    if (node.IsSimple() && !IsValidText(node.value))
        throw XMP_Error(kXMPErr_BadValue, "a value holds text that cannot be written");
    if (!node.IsSimple() && (node.isURI || !node.value.empty()))
        throw XMP_Error(kXMPErr_BadXMP, "a struct or array holds a simple value");
    if (node.IsStruct() || node.IsArray()) {
        // The views point into the children's own strings, so nothing may change the tree during
        // the check. Only struct fields are tested for repeats, because array items have no names
        // that count.
        std::set<std::pair<std::string_view, std::string_view>> names;
        for (const auto& child : node.children) {
            CheckNode(child, node.IsStruct());
            if (node.IsStruct() && !names.emplace(child.ns, child.name).second)
                throw XMP_Error(kXMPErr_BadXMP, "a struct holds the field " + child.name + " twice");
        }
    } else if (!node.children.empty()) {
        throw XMP_Error(kXMPErr_BadXMP, "a simple value holds fields");
    }
    for (size_t i = 0; i < node.qualifiers.size(); ++i) {
        const Node& q = node.qualifiers[i];
        if (IsXmlLang(q)) {
            // Requiring index 0 also rules out a second language. The general check below would
            // refuse any name of the xml namespace, so this case has to be finished here.
            if (i != 0 || !q.IsSimple() || q.isURI || !q.qualifiers.empty() || !IsValidText(q.value))
                throw XMP_Error(kXMPErr_BadXMP, "xml:lang must be a plain first qualifier");
            continue;
        }
        CheckNode(q, true);
        for (size_t j = 0; j < i; ++j)
            if (node.qualifiers[j].ns == q.ns && node.qualifiers[j].name == q.name)
                throw XMP_Error(kXMPErr_BadXMP, "a value holds the qualifier " + q.name + " twice");
    }
}

} // namespace xmp
