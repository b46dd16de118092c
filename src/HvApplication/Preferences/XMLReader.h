#pragma once
// Parses one XML file with the library's SAX2 reader and hands the events, as UTF-16 strings, to a
// content handler and an error handler (both non-owning, either may be null).
//
// Every XML file of the program comes from outside, so the reader takes only what such a file
// needs: a regular file (opened without waiting, so a FIFO or device in its place cannot stall
// it) of at most kMaxFileBytes, no document type declaration (hence no entities beyond the
// predefined ones and no DTD), no external entity, and at most kMaxParseText units of text
// handed on. Anything else ends the parse as failed, with the reason kept for the caller.

#include <cstdint>
#include <memory>
#include <string>

#include "zvcore/UTF16String.h"

namespace app {

class SAXContentHandler;
class SAXErrorHandler;

class XMLReader {
public:
    /// The largest file a parse reads.
    static constexpr uint64_t kMaxFileBytes = uint64_t(64) << 20;
    /// The deepest element nesting a parse reads: no file of ours means more (settings are the
    /// deepest), and a file nested far deeper takes the library minutes. Deeper is Refused.
    static constexpr int32_t kMaxElementNesting = 1024;

    /// Why the last Parse returned false.
    enum class Failure {
        None,
        LibraryNotLoaded,
        FileMissing,    ///< nothing at the path: handlers not called
        FileUnreadable, ///< a folder, FIFO or device, or a file that cannot be opened or read
        Refused,        ///< too large, a document type, an external entity or too much text
        Aborted,        ///< the library or a handler threw
    };

    XMLReader();
    explicit XMLReader(SAXContentHandler& contentHandler);
    XMLReader(SAXContentHandler& contentHandler, SAXErrorHandler& errorHandler);
    virtual ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    void SetContentHandler(SAXContentHandler& handler);
    void SetErrorHandler(SAXErrorHandler& handler);

    /// True when the library finished the parse without an exception. False while the library is
    /// not loaded or the file does not exist or cannot be read (handlers not called), when the
    /// file is refused, and when the library or a handler threw. A fatal error that the error
    /// handler accepts ends the parse early and still gives true.
    bool Parse(const zvcore::UTF16String& path);
    /// The same over bytes already read from a file (at most kMaxFileBytes, else Refused);
    /// `systemId` names them in the error handler's reports, as the path does for Parse.
    bool ParseBytes(const std::string& bytes, const zvcore::UTF16String& systemId);
    Failure GetFailure() const;
    /// The reason of the last failure in a few words ("it is a folder", "it has a document type
    /// declaration, ..."); empty after a success.
    const std::string& GetFailureText() const;

    /// The locator's line or column during or after a parse; -1 before the first parse.
    int64_t GetLineNum() const;
    int64_t GetColumnNum() const;

    /// With a null buffer sets length to the decoded size; otherwise decodes into the buffer when
    /// it holds `capacity` bytes or more, else (or for text that does not decode) sets length to 0.
    static void Base64Decode(const zvcore::UTF16String& text, uint8_t* buffer, uint32_t capacity,
                             uint32_t& length);

private:
    struct Impl;
    template <typename MakeSource>
    bool ParseSource(MakeSource makeSource);
    std::unique_ptr<Impl> impl_;
};

} // namespace app
