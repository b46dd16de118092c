#pragma once
// A bounded, namespace-aware reader of small XML documents into an element tree, for the readers
// of outside XML (metadata packets, chunk texts) that need the whole document at once.
//
// The reader never loads external entities or a DTD: a document type declaration is refused.
// Input larger than `maxBytes`, deeper than `maxDepth` or holding more than `maxElements` elements
// is refused before it can grow the tree without bound. All text is UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvcore::xml {

struct XmlAttribute {
    std::string ns;    ///< namespace URI; empty for an attribute without prefix
    std::string local; ///< local name
    std::string value;
};

struct XmlElement {
    std::string ns;
    std::string local;
    std::vector<XmlAttribute> attributes;
    std::vector<XmlElement> children;
    /// All character data directly inside this element, in document order.
    std::string text;

    /// The value of the attribute, or null.
    const std::string* FindAttribute(std::string_view ns, std::string_view local) const;
};

struct XmlDocument {
    XmlElement root;
    /// Every prefix declaration met, in document order: (prefix, namespace URI).
    std::vector<std::pair<std::string, std::string>> prefixes;
};

struct XmlReadLimits {
    size_t maxBytes = 16u * 1024 * 1024;
    size_t maxDepth = 256;
    size_t maxElements = 1'000'000;
};

/// Reads `input` into `out`. False, with the reason in `error`, for anything that is not a
/// well-formed document within the limits.
bool ReadXmlDocument(std::string_view input, XmlDocument& out, const XmlReadLimits& limits = {},
                     std::string* error = nullptr);

/// Brings the XML library up once for the life of the process, so that readers work before the
/// application brings it up and after it has taken it down again. False, with the reason in
/// `error`, when it cannot be brought up.
bool EnsureXmlLibrary(std::string* error = nullptr);

} // namespace zvcore::xml
