#pragma once
// One node of an XMP packet: a property, a struct field, an array item or a qualifier.
//
// A node is simple (a text value, optionally marked as a URI), a struct (named fields) or an
// array (unordered Bag, ordered Seq or alternatives Alt, of unnamed items). Any node may carry
// qualifiers, which are named nodes themselves; the "xml:lang" qualifier is always kept first.
// Names are a namespace URI and a local name; array items have neither. All text is UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xmp {

enum class NodeKind : uint8_t { Simple, Struct, Array };
enum class ArrayForm : uint8_t { Bag, Seq, Alt };

struct Node {
    std::string ns;
    std::string name;
    NodeKind kind = NodeKind::Simple;
    ArrayForm form = ArrayForm::Bag; ///< arrays only
    bool isURI = false;              ///< simple nodes only: the value is a resource reference
    std::string value;               ///< simple nodes only
    std::vector<Node> children;      ///< struct fields or array items, in order
    std::vector<Node> qualifiers;

    bool IsSimple() const { return kind == NodeKind::Simple; }
    bool IsStruct() const { return kind == NodeKind::Struct; }
    bool IsArray() const { return kind == NodeKind::Array; }

    friend bool operator==(const Node&, const Node&) = default;
};

Node MakeSimple(std::string ns, std::string name, std::string value);
Node MakeStruct(std::string ns, std::string name);
Node MakeArray(std::string ns, std::string name, ArrayForm form);

/// The named child (struct field or top-level property), or null.
const Node* FindChild(const Node& parent, std::string_view ns, std::string_view name);
Node* FindChild(Node& parent, std::string_view ns, std::string_view name);
/// Replaces the named child by `child` (keeping its place) or appends it; returns the stored one.
Node& SetChild(Node& parent, Node child);
/// Removes the named child; false when there was none.
bool RemoveChild(Node& parent, std::string_view ns, std::string_view name);

const Node* FindQualifier(const Node& node, std::string_view ns, std::string_view name);
/// Sets a simple qualifier, keeping "xml:lang" first.
void SetQualifier(Node& node, std::string ns, std::string name, std::string value);

/// The text of a simple child, or null when the child is missing or not simple.
const std::string* ChildText(const Node& parent, std::string_view ns, std::string_view name);

/// True for an Alt array whose items are all simple and carry "xml:lang".
bool IsAltText(const Node& node);
/// The item of a language alternative for `lang` (compared without regard to ASCII case), else
/// the "x-default" item, else the first item; null for anything that is not such an array or
/// holds no item.
const Node* LocalizedItem(const Node& alt, std::string_view lang);
/// Sets the "x-default" item of a language alternative, turning `node` into one if needed.
void SetLocalizedDefault(Node& node, std::string value);

/// Text that can stand in a packet: valid UTF-8 holding only characters XML allows.
bool IsValidText(std::string_view text);
/// A valid local name of a property, field or qualifier.
bool IsValidName(std::string_view name);
/// Throws XMP_Error unless the node and everything under it can be written.
void CheckNode(const Node& node, bool named);

/// The canonical RDF/XML form of a node's value (its own name is left out): struct fields and
/// qualifiers in a fixed order and fixed prefixes, so equal values give equal bytes.
std::string SerializeValue(const Node& node);
/// Reads a value written by SerializeValue; the result has no name. @throws XMP_Error
Node ParseValue(std::string_view text);
/// True when `text` has the outward form SerializeValue gives.
bool LooksLikeSerializedValue(std::string_view text);

} // namespace xmp
