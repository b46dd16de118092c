// Writing packets and values in one RDF/XML form: elements only, structs as "rdf:parseType"
// resources, "xml:lang" as an attribute and other qualifiers in the "rdf:value" form.

#include <algorithm>
#include <map>
#include <vector>

#include "RdfForm.h"
#include "xmp/XMPNamespaces.h"
#include "xmp/XMP_Error.h"

namespace xmp::rdf {

namespace {

// Stops before the end of the start tag, because Value still has to add the namespace
// declarations. LooksLikeValue compares these characters one by one, so a change here makes it
// turn down values written before.
constexpr std::string_view kValueHead =
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\"";
constexpr std::string_view kValueTail = "</rdf:Description></rdf:RDF>";

// Quotes, tabs and line feeds are replaced only in attributes, where a quote would end the value
// and a parser turns the other two into spaces. Bytes of multi-byte UTF-8 characters pass
// unchanged. Characters that XML cannot hold at all are not handled here; CheckNode and
// IsValidText must have refused them before.
void AppendEscaped(std::string& out, std::string_view text, bool attribute)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // A reader turns these into other characters unless they are written as references.
        case '\r': out += "&#xD;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\t': out += attribute ? "&#x9;" : "\t"; break;
        case '\n': out += attribute ? "&#xA;" : "\n"; break;
        default: out += c;
        }
    }
}

bool IsLang(const Node& q) { return q.ns == ns::kXML && q.name == "lang"; }

// Compares the namespace URI and not the prefix, so the order does not depend on how prefixes were
// numbered.
bool NameLess(const Node* a, const Node* b)
{
    return a->ns != b->ns ? a->ns < b->ns : a->name < b->name;
}

using ItemSource = __XMPMeta__::ItemSource;

// One object makes one text, since prefixes, counters and output live in its members and the
// result is moved out at the end. The order is fixed: CheckNode, then Collect, then the text,
// because QName needs a prefix for each namespace it meets.
class Writer {
public:
    explicit Writer(bool pretty, const std::vector<ItemSource>* sources = nullptr)
        : pretty_(pretty), sources_(sources)
    {
    }

    std::string Packet(const std::string& about, const Node& root)
    {
        // The root has no name of its own to check. Items that come from sources are not in the
        // tree yet, so Body checks them as they arrive.
        CheckNode(root, false);
        if (!IsValidText(about))
            throw XMP_Error(kXMPErr_BadValue, "the object name holds text that cannot be written");
        // The prefixes must be complete before any text is made, because all declarations stand on
        // the one start tag of rdf:Description.
        for (const Node* p : Ordered(root.children))
            Collect(*p);
        if (sources_ && !sources_->empty()) {
            // Measured first, so that a packet of many items is made once, at its size, instead of
            // growing through copies of itself.
            counting_ = true;
            // Both passes ask each source for its items from index 0, so a source must be able to
            // deliver them twice, and the same ones for the measured size to fit.
            PacketText(about, root);
            const size_t size = counted_ + out_.size();
            counting_ = false;
            // Swapping gives the measuring buffer's memory back, which clear() would not do, so it
            // is not held beside the final buffer.
            std::string().swap(out_);
            out_.reserve(size);
        }
        PacketText(about, root);
        return std::move(out_);
    }

    void PacketText(const std::string& about, const Node& root)
    {
        out_ = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
        out_ += "<rdf:RDF xmlns:rdf=\"";
        out_ += ns::kRDF;
        out_ += "\">\n <rdf:Description rdf:about=\"";
        AppendEscaped(out_, about, true);
        out_ += '"';
        Declarations("\n   ");
        if (root.children.empty()) {
            out_ += "/>\n";
        } else {
            out_ += '>';
            for (const Node* p : Ordered(root.children)) {
                Break(2);
                Property(QName(*p), *p, 2);
            }
            out_ += "\n </rdf:Description>\n";
        }
        out_ += "</rdf:RDF>\n<?xpacket end=\"w\"?>";
    }

    std::string Value(const Node& value)
    {
        CheckNode(value, false);
        // Must be set before Collect: generated prefixes are numbered in the order namespaces are
        // met. With sorting already on, two structs with the same fields in different order give
        // the same text.
        canonical_ = true;
        Collect(value, false); // the value's own name is not written
        out_ = kValueHead;
        Declarations(" ");
        out_ += '>';
        Property("rdf:value", value, 0);
        out_ += kValueTail;
        return std::move(out_);
    }

private:
    // Sorts pointers only, so the tree itself keeps its order. Array items never pass through
    // here, as their order is part of the value.
    std::vector<const Node*> Ordered(const std::vector<Node>& nodes) const
    {
        std::vector<const Node*> order;
        order.reserve(nodes.size());
        for (const auto& n : nodes)
            order.push_back(&n);
        if (canonical_)
            std::sort(order.begin(), order.end(), NameLess);
        return order;
    }

    // Property looks for the language only at the front. Sorting by URI could put another
    // qualifier before it, so it is moved there afterwards.
    std::vector<const Node*> OrderedQualifiers(const Node& n) const
    {
        std::vector<const Node*> order = Ordered(n.qualifiers);
        // xml:lang leads in every form.
        std::stable_partition(order.begin(), order.end(), [](const Node* q) { return IsLang(*q); });
        return order;
    }

    // The rdf prefix is declared on rdf:RDF, and xml is bound by XML itself. Two unknown URIs
    // become ns1 and ns2 in the order met. Declarations are keyed by prefix, so the table of known
    // prefixes must not contain such a generated form, or one of the two URIs would go undeclared.
    void Use(const std::string& uri)
    {
        if (uri == ns::kRDF || uri == ns::kXML || prefixOf_.count(uri))
            return;
        const char* known = ns::KnownPrefix(uri);
        std::string prefix = known ? known : "ns" + std::to_string(++generated_);
        prefixOf_.emplace(uri, prefix);
        declarations_.emplace(prefix, uri);
    }

    // Matches by address, so a source must point to the array node in the very tree being written
    // and not to a copy.
    const ItemSource* SourceOf(const Node& n) const
    {
        if (sources_)
            for (const ItemSource& source : *sources_)
                if (source.array == &n)
                    return &source;
        return nullptr;
    }

    /// Gives every namespace in use its prefix, in the order the nodes are written.
    void Collect(const Node& n, bool named = true)
    {
        if (named && !n.ns.empty())
            Use(n.ns);
        if (const ItemSource* source = SourceOf(n)) {
            for (const Node* q : OrderedQualifiers(n))
                Collect(*q);
            // The items cannot be inspected yet, so the source has to list every namespace they
            // use; for one left out, QName finds no prefix and at() throws. Children stored in the
            // node are skipped, as Body does not write them either.
            for (const std::string& uri : source->namespaces)
                Use(uri);
            return;
        }
        for (const Node* q : OrderedQualifiers(n))
            Collect(*q);
        if (n.IsStruct())
            for (const Node* f : Ordered(n.children))
                Collect(*f);
        else
            for (const auto& item : n.children)
                Collect(item);
    }

    void Declarations(std::string_view separator)
    {
        for (const auto& [prefix, uri] : declarations_) {
            out_ += separator;
            out_ += "xmlns:";
            out_ += prefix;
            out_ += "=\"";
            AppendEscaped(out_, uri, true);
            out_ += '"';
        }
    }

    std::string QName(const Node& n) const
    {
        if (n.ns == ns::kRDF)
            return "rdf:" + n.name;
        return prefixOf_.at(n.ns) + ":" + n.name;
    }

    void Break(int depth)
    {
        // While measuring, only the length is kept.
        if (counting_ && out_.size() > (size_t(1) << 16)) {
            // The text so far is added up and dropped to keep memory small. If 70000 bytes are
            // pending at this point and 500 more follow, counted_ is 70000 and Packet reserves
            // 70500.
            counted_ += out_.size();
            out_.clear();
        }
        if (!pretty_)
            return;
        out_ += '\n';
        out_.append(static_cast<size_t>(depth), ' ');
    }

    void Property(const std::string& qname, const Node& n, int depth)
    {
        const std::vector<const Node*> quals = OrderedQualifiers(n);
        const bool hasLang = !quals.empty() && IsLang(*quals.front());
        out_ += '<';
        out_ += qname;
        if (hasLang) {
            out_ += " xml:lang=\"";
            AppendEscaped(out_, quals.front()->value, true);
            out_ += '"';
        }
        // True when nothing but the language qualifies the value, so it can be written directly.
        // Otherwise the value moves into an rdf:value element with the qualifiers beside it, while
        // the language stays on the outer element.
        if (quals.size() == (hasLang ? 1u : 0u)) {
            Body(qname, n, depth);
            return;
        }
        out_ += " rdf:parseType=\"Resource\">";
        Break(depth + 1);
        // The start tag is left open on purpose, since Body adds attributes to it or closes it.
        out_ += "<rdf:value";
        Body("rdf:value", n, depth + 1);
        for (size_t i = hasLang ? 1 : 0; i < quals.size(); ++i) {
            Break(depth + 1);
            Property(QName(*quals[i]), *quals[i], depth + 1);
        }
        Break(depth);
        Close(qname);
    }

    /// Everything after the element's name and language: the rest of the start tag, the content
    /// and the end tag.
    void Body(const std::string& qname, const Node& n, int depth)
    {
        switch (n.kind) {
        case NodeKind::Simple:
            if (n.isURI) {
                out_ += " rdf:resource=\"";
                AppendEscaped(out_, n.value, true);
                out_ += "\"/>";
            } else if (n.value.empty()) {
                out_ += "/>";
            } else {
                out_ += '>';
                AppendEscaped(out_, n.value, false);
                Close(qname);
            }
            return;
        case NodeKind::Struct:
            out_ += " rdf:parseType=\"Resource\"";
            // The parseType attribute stays even without fields, otherwise the element would be
            // read back as an empty simple value.
            if (n.children.empty()) {
                out_ += "/>";
                return;
            }
            out_ += '>';
            for (const Node* f : Ordered(n.children)) {
                Break(depth + 1);
                Property(QName(*f), *f, depth + 1);
            }
            Break(depth);
            Close(qname);
            return;
        case NodeKind::Array: {
            const char* form = n.form == ArrayForm::Seq ? "rdf:Seq" : n.form == ArrayForm::Alt ? "rdf:Alt" : "rdf:Bag";
            out_ += '>';
            Break(depth + 1);
            out_ += '<';
            out_ += form;
            const ItemSource* source = SourceOf(n);
            Node item;
            // The first item is fetched before the tag is finished, because an empty array is
            // written as one short tag. With three items the source is asked for 0, 1, 2 and 3,
            // and the refusal of 3 ends the loop.
            if (source ? !source->item(0, item) : n.children.empty()) {
                out_ += "/>";
            } else {
                out_ += '>';
                if (source) {
                    size_t index = 0;
                    do {
                        CheckNode(item, false);
                        Break(depth + 2);
                        Property("rdf:li", item, depth + 2);
                    } while (source->item(++index, item));
                } else {
                    for (const auto& child : n.children) {
                        Break(depth + 2);
                        Property("rdf:li", child, depth + 2);
                    }
                }
                Break(depth + 1);
                out_ += "</";
                out_ += form;
                out_ += '>';
            }
            Break(depth);
            Close(qname);
            return;
        }
        }
    }

    void Close(const std::string& qname)
    {
        out_ += "</";
        out_ += qname;
        out_ += '>';
    }

    bool pretty_;
    const std::vector<ItemSource>* sources_;
    bool counting_ = false;
    size_t counted_ = 0;
    bool canonical_ = false;
    int generated_ = 0;
    std::map<std::string, std::string> prefixOf_;
    std::map<std::string, std::string> declarations_; // by prefix, so they are written in order
    std::string out_;
};

} // namespace

std::string WritePacket(const std::string& about, const Node& root) { return Writer(true).Packet(about, root); }

std::string WritePacket(const std::string& about, const Node& root, const std::vector<ItemSource>& sources)
{
    return Writer(true, &sources).Packet(about, root);
}

std::string WriteValue(const Node& value) { return Writer(false).Value(value); }

// Compares only the two ends and parses nothing, so ReadValue can still throw on text accepted
// here. The size test comes first because the subtraction below would wrap around on shorter text.
bool LooksLikeValue(std::string_view text)
{
    return text.size() > kValueHead.size() + kValueTail.size() && text.substr(0, kValueHead.size()) == kValueHead &&
           text.substr(text.size() - kValueTail.size()) == kValueTail;
}

} // namespace xmp::rdf
