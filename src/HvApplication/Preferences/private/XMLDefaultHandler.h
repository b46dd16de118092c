#pragma once
// The adapter inside XMLReader: receives the library's SAX2 callbacks and forwards them to the
// program's content handler as views of the library's text (copying nothing) and to its error
// handler as UTF-16 strings.

#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "Preferences/SAXContentHandler.h"

namespace app {

class SAXErrorHandler;

/// Thrown from the adapter (or the reader's input) to end a parse that takes a document type,
/// produces more text than a parse may, or reads a file larger than one may be.
struct XMLParseRefused {
    std::string reason;
};

class XMLDefaultHandler : public xercesc::DefaultHandler {
public:
    /// The most text (character data and attribute values, in UTF-16 units) one parse may hand on.
    static constexpr uint64_t kMaxParseText = uint64_t(64) << 20;

    XMLDefaultHandler(SAXContentHandler* contentHandler, SAXErrorHandler* errorHandler)
        : contentHandler_(contentHandler), errorHandler_(errorHandler) {}

    void SetContentHandler(SAXContentHandler* handler) { contentHandler_ = handler; }
    void SetErrorHandler(SAXErrorHandler* handler) { errorHandler_ = handler; }
    /// Null until the first parse begins; valid only while a parse runs.
    const xercesc::Locator* GetLocator() const { return locator_; }
    /// The position last seen at an element start or end, a refusal, an error or the document
    /// end, so also where a parse that was given up stopped: the locator cannot be asked once
    /// the library has finished with the input. -1 before a parse has seen anything.
    int64_t LastLine() const { return lastLine_; }
    int64_t LastColumn() const { return lastColumn_; }
    /// Forgets the locator at the end of a parse, keeping the last position.
    void ParseEnded() { locator_ = nullptr; }
    /// Starts the count of text handed on.
    void ParseStarting()
    {
        textUnits_ = 0;
        depth_ = 0;
        lastLine_ = lastColumn_ = -1;
    }

    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName) override;
    void characters(const XMLCh* chars, const XMLSize_t length) override;
    void processingInstruction(const XMLCh* target, const XMLCh* data) override;
    void setDocumentLocator(const xercesc::Locator* locator) override;
    /// No XML file of the program has a document type: one is refused before its internal subset
    /// (where entities would be declared) is read.
    void startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override;
    xercesc::InputSource* resolveEntity(const XMLCh* publicId, const XMLCh* systemId) override;

    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    void warning(const xercesc::SAXParseException& e) override;

private:
    SAXContentHandler* contentHandler_;
    SAXErrorHandler* errorHandler_;
    void CapturePosition();
    void CountText(uint64_t units);

    const xercesc::Locator* locator_ = nullptr;
    int64_t lastLine_ = -1;
    int64_t lastColumn_ = -1;
    uint64_t textUnits_ = 0;
    int32_t depth_ = 0;
    // The attributes of the element being started, kept to reuse their room from one element to
    // the next.
    std::vector<SAXContentHandler::Attribute> attributes_;
};

} // namespace app
