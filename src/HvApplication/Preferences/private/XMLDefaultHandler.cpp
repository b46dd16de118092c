/*
 * Passes the XML library's callbacks on to the program's content and error handlers, either of
 * which may be absent, and enforces the limits on a parse. A document type, an external entity,
 * too much text or too deep nesting ends the parse by throwing XMLParseRefused, which ParseSource
 * in the reader turns into a failure. Along the way it records the last position, so that a caller
 * can still ask where a parse stopped after the locator is gone. The counters rely on
 * ParseStarting having run before each parse.
 */
#include "XMLDefaultHandler.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLString.hpp>

#include "Preferences/SAXContentHandler.h"
#include "Preferences/SAXErrorHandler.h"
#include "Preferences/XMLReader.h"
#include "XMLText.h"

namespace app {

void XMLDefaultHandler::startDocument()
{
    if (contentHandler_)
        contentHandler_->StartDocument();
}

// Without a locator the previous position stays, so a late call cannot erase where the parse
// stopped.
void XMLDefaultHandler::CapturePosition()
{
    if (locator_) {
        lastLine_ = static_cast<int64_t>(locator_->getLineNumber());
        lastColumn_ = static_cast<int64_t>(locator_->getColumnNumber());
    }
}

void XMLDefaultHandler::endDocument()
{
    // Taken before the handler runs, so the end position is kept even if the handler throws.
    CapturePosition();
    if (contentHandler_)
        contentHandler_->EndDocument();
}

// Counts across the whole parse, not per element. The limit is 64 << 20, or 67108864 units: a
// total of exactly that passes, one more is refused. Callers count before they forward, so the
// handler never receives the text that crosses the limit.
void XMLDefaultHandler::CountText(uint64_t units)
{
    textUnits_ += units;
    if (textUnits_ > kMaxParseText) {
        CapturePosition();
        throw XMLParseRefused{"it holds more text than one file may"};
    }
}

void XMLDefaultHandler::startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                                     const xercesc::Attributes& attributes)
{
    // Where a refusal of this element, the adapter's or the handler's, is said to be.
    CapturePosition();
    const XMLSize_t count = attributes.getLength();
    // Clearing keeps the vector's capacity. The entries are views of the library's text, good only
    // during this callback, so a handler that wants to keep a value must copy it.
    attributes_.clear();
    for (XMLSize_t i = 0; i < count; ++i) {
        const std::u16string_view value = xmltext::View(attributes.getValue(i));
        CountText(value.size());
        attributes_.push_back({xmltext::View(attributes.getLocalName(i)), value});
    }
    // The handler sees the element first, so that a reader with a narrower rule of its own says
    // it in its own words.
    ++depth_;
    if (contentHandler_)
        contentHandler_->StartElement(xmltext::View(uri), xmltext::View(localName), xmltext::View(qName),
                                      attributes_);
    // An element at exactly the permitted depth passes. The first one deeper has already been
    // shown to the handler when it is refused here, so a handler may see a start with no matching
    // end.
    if (depth_ > XMLReader::kMaxElementNesting)
        throw XMLParseRefused{"it nests elements more than " + std::to_string(XMLReader::kMaxElementNesting) +
                              " levels deep, more than any file of ours"};
}

void XMLDefaultHandler::endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName)
{
    // Undoes the increment in startElement, so depth_ measures open elements and siblings do not
    // add up.
    --depth_;
    CapturePosition();
    if (contentHandler_)
        contentHandler_->EndElement(xmltext::View(uri), xmltext::View(localName), xmltext::View(qName));
}

void XMLDefaultHandler::characters(const XMLCh* chars, const XMLSize_t length)
{
    // One stretch of text may arrive in several calls; the running total makes the split
    // irrelevant to the limit.
    CountText(length);
    if (contentHandler_)
        // The run is given by its length: the library does not promise a terminating zero.
        contentHandler_->Characters(std::u16string_view(chars, length));
}

void XMLDefaultHandler::processingInstruction(const XMLCh* target, const XMLCh* data)
{
    if (contentHandler_)
        contentHandler_->ProcessingInstruction(xmltext::View(target), xmltext::View(data));
}

// The locator belongs to the library and is only borrowed; ParseEnded drops the pointer when the
// parse is over.
void XMLDefaultHandler::setDocumentLocator(const xercesc::Locator* locator) { locator_ = locator; }

// Reached because the reader registers this adapter as lexical handler too; without that
// registration a document type would not be refused here.
void XMLDefaultHandler::startDTD(const XMLCh*, const XMLCh*, const XMLCh*)
{
    CapturePosition();
    throw XMLParseRefused{"it has a document type declaration, which no file of ours has"};
}

// Ends the parse in every case, so no input source is ever returned for the library to open.
xercesc::InputSource* XMLDefaultHandler::resolveEntity(const XMLCh*, const XMLCh*)
{
    CapturePosition();
    throw XMLParseRefused{"it refers to an external entity"};
}

void XMLDefaultHandler::error(const xercesc::SAXParseException& e)
{
    // The exception carries the position of the error itself, so it is used in place of the
    // locator's.
    lastLine_ = static_cast<int64_t>(e.getLineNumber());
    lastColumn_ = static_cast<int64_t>(e.getColumnNumber());
    if (errorHandler_)
        errorHandler_->Error(e.getLineNumber(), e.getColumnNumber(), xmltext::ToUTF16(e.getPublicId()),
                             xmltext::ToUTF16(e.getSystemId()), xmltext::ToUTF16(e.getMessage()));
}

// Nothing is thrown here, so the error reaches the program through errorHandler_ alone. An error
// handler that wants the parse to count as failed has to throw, which ParseSource catches.
void XMLDefaultHandler::fatalError(const xercesc::SAXParseException& e)
{
    lastLine_ = static_cast<int64_t>(e.getLineNumber());
    lastColumn_ = static_cast<int64_t>(e.getColumnNumber());
    if (errorHandler_)
        errorHandler_->FatalError(e.getLineNumber(), e.getColumnNumber(),
                                  xmltext::ToUTF16(e.getPublicId()), xmltext::ToUTF16(e.getSystemId()),
                                  xmltext::ToUTF16(e.getMessage()));
}

// A warning also moves the recorded position, though the parse carries on; the next element start
// or end overwrites it.
void XMLDefaultHandler::warning(const xercesc::SAXParseException& e)
{
    lastLine_ = static_cast<int64_t>(e.getLineNumber());
    lastColumn_ = static_cast<int64_t>(e.getColumnNumber());
    if (errorHandler_)
        errorHandler_->Warning(e.getLineNumber(), e.getColumnNumber(),
                               xmltext::ToUTF16(e.getPublicId()), xmltext::ToUTF16(e.getSystemId()),
                               xmltext::ToUTF16(e.getMessage()));
}

} // namespace app
