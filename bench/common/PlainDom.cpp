/*
 * Rebuilds a DOM element tree node by node in a fresh Xerces document and serialises that to a
 * file. WritePlain makes the document with the source's tag as its root, and CopyElement then
 * fills the root recursively.
 */
#include "common/PlainDom.h"

#include <memory>

#include <xercesc/framework/LocalFileFormatTarget.hpp>

namespace hvbench {

namespace x = XERCES_CPP_NAMESPACE;

// Nodes must be created by `to`, since DOM refuses to append a node owned by another document.
// Only elements and plain text nodes are carried over; comments and CDATA sections are dropped.
// The recursion goes as deep as the elements are nested.
void CopyElement(x::DOMDocument& to, x::DOMElement& into, const x::DOMElement& from)
{
    const x::DOMNamedNodeMap* attributes = from.getAttributes();
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        const x::DOMNode* a = attributes->item(i);
        into.setAttribute(a->getNodeName(), a->getNodeValue());
    }
    for (const x::DOMNode* child = from.getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == x::DOMNode::ELEMENT_NODE) {
            const auto* element = static_cast<const x::DOMElement*>(child);
            x::DOMElement* copy = to.createElement(element->getTagName());
            into.appendChild(copy);
            CopyElement(to, *copy, *element);
        } else if (child->getNodeType() == x::DOMNode::TEXT_NODE) {
            into.appendChild(to.createTextNode(child->getNodeValue()));
        }
    }
}

bool WritePlain(const x::DOMElement& source, const std::filesystem::path& path)
{
    // The feature name "LS" asks for an implementation with load and save support, which the casts
    // to DOMImplementationLS below rely on.
    XMLCh ls[] = {u'L', u'S', 0};
    x::DOMImplementation* implementation = x::DOMImplementationRegistry::getDOMImplementation(ls);
    std::unique_ptr<x::DOMDocument> document(implementation->createDocument(nullptr, source.getTagName(), nullptr));
    CopyElement(*document, *document->getDocumentElement(), source);
    std::unique_ptr<x::DOMLSSerializer> serializer(static_cast<x::DOMImplementationLS*>(implementation)->createLSSerializer());
    std::unique_ptr<x::DOMLSOutput> output(static_cast<x::DOMImplementationLS*>(implementation)->createLSOutput());
    x::LocalFileFormatTarget target(path.c_str());
    output->setByteStream(&target);
    return serializer->write(document.get(), output.get());
}

} // namespace hvbench
