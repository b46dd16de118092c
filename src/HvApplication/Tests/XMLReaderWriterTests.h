#pragma once
// The built-in self-test suite "XMLReaderWriterTests": the module's XML writer writes a small
// document (attributes, nested elements, a text and a Base64 text) and its reader reads it back,
// this object being the reader's content and error handler and checking every event in order.

#include <cstdint>
#include <string_view>

#include "Preferences/SAXContentHandler.h"
#include "Preferences/SAXErrorHandler.h"
#include "zvcore/UTF16String.h"

namespace zvunittesting {
class Test;
class TestContext;
} // namespace zvunittesting

namespace app {

class XMLReaderWriterTests : private SAXContentHandler, private SAXErrorHandler {
public:
    enum ReaderState : int32_t {
        kReaderState_Begin = 0,
        kReaderState_StartedDocument,
        kReaderState_StartedRootElement,
        kReaderState_StartedElement1,
        kReaderState_StartedNested1Element2,
        kReaderState_ReadNested1Element2Characters,
        kReaderState_EndedNested1Element2,
        kReaderState_EndedElement1,
        kReaderState_StartedElement2,
        kReaderState_ReadElement2Characters,
        kReaderState_EndedElement2,
        kReaderState_EndedRootElement,
        kReaderState_EndedDocument,
    };

    /// A new suite named "XMLReaderWriterTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();

    void SimpleXMLReadWrite(zvunittesting::TestContext& context);
    /// The read-back half on the file at `path`: parses it with this object as both handlers and
    /// ends the running case at the first event out of order (a handler's reason goes to the
    /// case's trace). The XML library must be loaded.
    void ReadBack(zvunittesting::TestContext& context, const zvcore::UTF16String& path);

private:
    void StartDocument() override;
    void EndDocument() override;
    void StartElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName,
                      Attributes attributes) override;
    void EndElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName) override;
    void Characters(std::u16string_view text) override;
    void ProcessingInstruction(std::u16string_view target, std::u16string_view data) override;

    void Error(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
               const zvcore::UTF16String& systemId, const zvcore::UTF16String& message) override;
    void FatalError(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                    const zvcore::UTF16String& systemId, const zvcore::UTF16String& message) override;
    void Warning(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                 const zvcore::UTF16String& systemId, const zvcore::UTF16String& message) override;
    void TraceReport(ReportKind kind, uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                     const zvcore::UTF16String& systemId, const zvcore::UTF16String& message);

    ReaderState mReaderState;
    // The case under way, for the handlers' reasons; null outside a parse.
    zvunittesting::TestContext* mContext = nullptr;
};

} // namespace app
