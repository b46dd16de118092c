#pragma once
// Builds one XML document element by element in memory and writes it to its file in one piece at
// the end, through a temporary file in the same folder and a rename.
//
// Order: construct with the path, StartDocument, optionally AddAttributesToRootElement, any
// well-nested StartElement / AddCharacters / EndElement, EndDocument, destroy. A writer destroyed
// before EndDocument writes nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "zvcore/UTF16String.h"

namespace app {

class XMLWriter {
public:
    using AttributeMap = std::map<zvcore::UTF16String, zvcore::UTF16String>;

    explicit XMLWriter(const zvcore::UTF16String& path);
    virtual ~XMLWriter();
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    /// False while the library is not loaded, when no document could be made, and when this
    /// writer has a document already (one document per writer).
    bool StartDocument(const zvcore::UTF16String& rootName);
    bool AddAttributesToRootElement(const AttributeMap& attributes);
    /// @throws std::runtime_error("DOMException") when the library rejects the name, an attribute
    /// or the append (a second root element, for instance).
    bool StartElement(const zvcore::UTF16String& name, const AttributeMap& attributes);
    /// Markup characters need no escaping by the caller.
    bool AddCharacters(const zvcore::UTF16String& text);
    /// After the root element is ended further calls change nothing and still return true.
    bool EndElement();
    /// Serialises the document (pretty-printed, LF line ends, UTF-8) and writes the file; true
    /// when it was written. With `byteOrderMark` the file begins with the UTF-8 byte-order mark,
    /// with `xmlDeclaration` the XML declaration comes before the root element. The document stays
    /// in memory.
    bool EndDocument(bool byteOrderMark, bool xmlDeclaration);
    /// Why the last EndDocument wrote nothing, naming the file where the system said why
    /// ("Permission denied: /path/file.xml"); empty after a success.
    std::string GetFailureText() const;

    /// RFC 2045 Base64 of `length` bytes (with the encoder's line feeds). Null data leaves text
    /// unchanged.
    static void Base64Encode(const uint8_t* data, uint32_t length, zvcore::UTF16String& text);
    /// Whether the text is written as it stands: false when it holds a character XML cannot hold
    /// (a control character other than tab, line feed and carriage return, U+FFFE, U+FFFF, an
    /// unpaired surrogate), which EndDocument writes as U+FFFD.
    static bool IsStorableText(const zvcore::UTF16String& text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
