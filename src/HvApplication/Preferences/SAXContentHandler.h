#pragma once
// The content events of an XML parse, as views of the library's UTF-16 text. Every XML format
// reader of the program implements this; only the reader's adapter calls it, so implementations
// keep the operations protected and befriend nothing. The views are valid only during the call: a
// handler copies what it keeps, and nothing is copied for what it does not.

#include <span>
#include <string_view>

namespace app {

class XMLDefaultHandler;

class SAXContentHandler {
public:
    struct Attribute {
        std::u16string_view localName;
        std::u16string_view value;
    };
    /// An element's attributes in document order.
    using Attributes = std::span<const Attribute>;

    virtual ~SAXContentHandler() = default;

protected:
    friend class XMLDefaultHandler;

    virtual void StartDocument() = 0;
    virtual void EndDocument() = 0;
    /// Attributes are named by local name; of two with the same local name the later one counts
    /// (FindAttribute finds it).
    virtual void StartElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName,
                              Attributes attributes) = 0;
    virtual void EndElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName) = 0;
    /// One piece of character data; a run of text may arrive in several pieces.
    virtual void Characters(std::u16string_view text) = 0;
    virtual void ProcessingInstruction(std::u16string_view target, std::u16string_view data) = 0;
};

/// The value of the last attribute of that local name, or null when there is none.
inline const std::u16string_view* FindAttribute(SAXContentHandler::Attributes attributes,
                                                std::u16string_view localName)
{
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it)
        if (it->localName == localName)
            return &it->value;
    return nullptr;
}

} // namespace app
