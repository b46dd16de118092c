#pragma once
// The adapter inside XMLReader: receives the library's SAX2 callbacks and forwards them, converted
// to UTF-16 strings, to the program's content and error handlers.

#include <cstdint>

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

namespace app {

class SAXContentHandler;
class SAXErrorHandler;

class XMLDefaultHandler : public xercesc::DefaultHandler {
public:
    XMLDefaultHandler(SAXContentHandler* contentHandler, SAXErrorHandler* errorHandler)
        : contentHandler_(contentHandler), errorHandler_(errorHandler) {}

    void SetContentHandler(SAXContentHandler* handler) { contentHandler_ = handler; }
    void SetErrorHandler(SAXErrorHandler* handler) { errorHandler_ = handler; }
    /// Null until the first parse begins; valid only while a parse runs.
    const xercesc::Locator* GetLocator() const { return locator_; }
    /// The position last seen at an element end, an error or the document end: the locator
    /// cannot be asked once the library has finished with the input. -1 before any parse.
    int64_t LastLine() const { return lastLine_; }
    int64_t LastColumn() const { return lastColumn_; }
    /// Forgets the locator at the end of a parse, keeping the last position.
    void ParseEnded() { locator_ = nullptr; }

    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName) override;
    void characters(const XMLCh* chars, const XMLSize_t length) override;
    void processingInstruction(const XMLCh* target, const XMLCh* data) override;
    void setDocumentLocator(const xercesc::Locator* locator) override;

    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    void warning(const xercesc::SAXParseException& e) override;

private:
    SAXContentHandler* contentHandler_;
    SAXErrorHandler* errorHandler_;
    void CapturePosition();

    const xercesc::Locator* locator_ = nullptr;
    int64_t lastLine_ = -1;
    int64_t lastColumn_ = -1;
};

} // namespace app
