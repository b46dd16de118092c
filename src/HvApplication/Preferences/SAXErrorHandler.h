#pragma once
// The error events of an XML parse. A missing public or system identifier arrives empty. The parse
// goes on after Error and Warning; after FatalError it ends (throw from FatalError to make the whole
// parse fail).

#include <cstdint>

#include "zvcore/UTF16String.h"

namespace app {

class XMLDefaultHandler;

class SAXErrorHandler {
public:
    enum class ReportKind { Error, FatalError, Warning };

    virtual ~SAXErrorHandler() = default;

    /// The report text every error handler uses: "XML ERROR: (line: 3, col: 7) [pub sys] message"
    /// and a line feed; the bracketed identifiers only when one of them is non-empty.
    static zvcore::UTF16String ComposeReport(ReportKind kind, uint64_t line, uint64_t column,
                                             const zvcore::UTF16String& publicId,
                                             const zvcore::UTF16String& systemId,
                                             const zvcore::UTF16String& message);

protected:
    friend class XMLDefaultHandler;

    virtual void Error(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                       const zvcore::UTF16String& systemId, const zvcore::UTF16String& message) = 0;
    virtual void FatalError(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                            const zvcore::UTF16String& systemId,
                            const zvcore::UTF16String& message) = 0;
    virtual void Warning(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                         const zvcore::UTF16String& systemId, const zvcore::UTF16String& message) = 0;
};

} // namespace app
