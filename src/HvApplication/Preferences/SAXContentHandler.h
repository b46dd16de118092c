#pragma once
// The content events of an XML parse, in the program's UTF-16 strings. Every XML format reader of
// the program implements this; only the reader's adapter calls it, so implementations keep the
// operations protected and befriend nothing.

#include <cstdint>
#include <map>

#include "zvcore/UTF16String.h"

namespace app {

class XMLDefaultHandler;

class SAXContentHandler {
public:
    using AttributeMap = std::map<zvcore::UTF16String, zvcore::UTF16String>;

    virtual ~SAXContentHandler() = default;

protected:
    friend class XMLDefaultHandler;

    virtual void StartDocument() = 0;
    virtual void EndDocument() = 0;
    /// Attributes are keyed by local name; of two with the same local name the later one wins.
    virtual void StartElement(const zvcore::UTF16String& uri, const zvcore::UTF16String& localName,
                              const zvcore::UTF16String& qName, const AttributeMap& attributes) = 0;
    virtual void EndElement(const zvcore::UTF16String& uri, const zvcore::UTF16String& localName,
                            const zvcore::UTF16String& qName) = 0;
    /// One piece of character data; a run of text may arrive in several pieces.
    virtual void Characters(const zvcore::UTF16String& text, uint32_t length) = 0;
    virtual void ProcessingInstruction(const zvcore::UTF16String& target,
                                       const zvcore::UTF16String& data) = 0;
};

} // namespace app
