#pragma once
// An XMP packet: the properties of one resource, read from and written to RDF/XML.
//
// Reading accepts the forms other tools write: the packet wrapper or none, an outer element
// around "rdf:RDF", several "rdf:Description" elements, properties as attributes or elements,
// structs as "rdf:parseType" resources, nested descriptions or attribute shorthands, Bag, Seq
// and Alt arrays, URI values and qualifiers in the "rdf:value" form. A document type, external
// entities, packets over 16 MiB and nesting deeper than 256 elements are refused. Writing gives
// one form only (elements, "rdf:parseType" structs), so a written packet reads back equal.
//
// Reference counted: `TXMPMeta` handles and the back end's metadata share one object.

#include <boost/intrusive_ptr.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xmp/XMPNode.h"
#include "zvcore/utility/RefCountedObject.h"

struct __XMPMeta__ : public zvcore::utility::RefCountedObject {
public:
    static constexpr size_t kMaxPacketSize = 16u * 1024 * 1024;
    static constexpr size_t kMaxDepth = 256;

    __XMPMeta__();
    ~__XMPMeta__() override;

    static boost::intrusive_ptr<__XMPMeta__> Create();

    /// Replaces the whole content by the parsed packet; an empty text gives an empty packet. On
    /// failure the content stays as it was. @throws XMP_Error
    void Parse(std::string_view packet);
    /// The packet with its wrapper. @throws XMP_Error when a value cannot be written.
    std::string Serialize() const;

    /// The items of an array handed out one at a time, for arrays too long to hold as nodes.
    struct ItemSource {
        /// An array of the packet; its own items are not written, the source's are.
        const xmp::Node* array = nullptr;
        /// Every namespace the items use.
        std::vector<std::string> namespaces;
        /// Makes `item` item `index` (the node is reused from call to call); false past the last.
        /// Called twice for each item: the text is measured first, so that it is made in one piece.
        std::function<bool(size_t index, xmp::Node& item)> item;
    };
    /// Serialize, with the items of each source's array taken from the source. @throws XMP_Error
    std::string Serialize(const std::vector<ItemSource>& sources) const;
    /// A deep, independent copy.
    boost::intrusive_ptr<__XMPMeta__> Clone() const;
    /// Exchanges the content of two packets; each object stays where it is.
    void SwapContent(__XMPMeta__& other);
    void Erase();
    bool Empty() const { return root_.children.empty(); }

    /// The top-level properties are the fields of this struct node.
    const xmp::Node& Root() const { return root_; }
    xmp::Node& Root() { return root_; }

    /// The "rdf:about" text of the described resource.
    const std::string& GetObjectName() const { return about_; }
    void SetObjectName(std::string about) { about_ = std::move(about); }

    /// Equal properties, in order, and an equal object name.
    bool Equals(const __XMPMeta__& other) const { return about_ == other.about_ && root_ == other.root_; }

private:
    std::string about_;
    xmp::Node root_;
};
