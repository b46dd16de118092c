#pragma once
// Parses one XML file with the library's SAX2 reader and hands the events, as UTF-16 strings, to a
// content handler and an error handler (both non-owning, either may be null). No DTD and no
// external entity is ever loaded, and entity expansion is bounded.

#include <cstdint>
#include <memory>

#include "zvcore/UTF16String.h"

namespace app {

class SAXContentHandler;
class SAXErrorHandler;

class XMLReader {
public:
    XMLReader();
    explicit XMLReader(SAXContentHandler& contentHandler);
    XMLReader(SAXContentHandler& contentHandler, SAXErrorHandler& errorHandler);
    virtual ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    void SetContentHandler(SAXContentHandler& handler);
    void SetErrorHandler(SAXErrorHandler& handler);

    /// True when the library finished the parse without an exception. False while the library is
    /// not loaded or the file does not exist (handlers not called), and when the library or a
    /// handler threw. A fatal error that the error handler accepts ends the parse early and still
    /// gives true.
    bool Parse(const zvcore::UTF16String& path);

    /// The locator's line or column during or after a parse; -1 before the first parse.
    int64_t GetLineNum() const;
    int64_t GetColumnNum() const;

    /// With a null buffer sets length to the decoded size; otherwise decodes into the buffer when
    /// it holds `capacity` bytes or more, else (or for text that does not decode) sets length to 0.
    static void Base64Decode(const zvcore::UTF16String& text, uint8_t* buffer, uint32_t capacity,
                             uint32_t& length);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
