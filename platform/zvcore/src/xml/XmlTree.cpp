/*
 * Reads XML text into a tree of XmlElement nodes through the Xerces-C SAX2 parser. ReadXmlDocument
 * checks the size, makes sure the library is initialised and runs the parser, which reports to a
 * TreeBuilder as it goes. The builder keeps the open elements on a stack, attaches each new
 * element to the innermost one and throws as soon as a limit or rule is broken. ReadXmlDocument
 * turns those exceptions into false and a message, and hands over the tree only when it is
 * complete.
 */
#include "zvcore/xml/XmlTree.h"

#include <memory>
#include <mutex>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "zvcore/UTF16String.h"

namespace zvcore::xml {

namespace {

// Xerces may pass null for an absent string, and building a view from a null pointer is undefined,
// so null is mapped to an empty view.
std::u16string_view View(const XMLCh* s) { return s ? std::u16string_view(s) : std::u16string_view(); }
std::string Utf8(const XMLCh* s) { return UTF16to8(View(s)); }

// Not derived from any standard or Xerces exception, so it passes through the parser to its own
// handler in ReadXmlDocument.
struct ReadFailure {
    std::string message;
};

// Serves one parse: the element count and root flag are not reset. It holds references to the
// document and the limits, so both must outlive it.
class TreeBuilder : public xercesc::DefaultHandler {
public:
    TreeBuilder(XmlDocument& doc, const XmlReadLimits& limits) : doc_(doc), limits_(limits) {}

    bool Complete() const { return sawRoot_ && stack_.empty(); }

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const,
                      const xercesc::Attributes& attrs) override
    {
        // Tested before the push, so the stack size equals the number of ancestors. With maxDepth
        // 2 the root (0) and its child (1) pass and a grandchild (2) is refused.
        if (stack_.size() >= limits_.maxDepth)
            throw ReadFailure{"the document is nested too deeply"};
        if (++elements_ > limits_.maxElements)
            throw ReadFailure{"the document holds too many elements"};
        XmlElement* element;
        if (stack_.empty()) {
            element = &doc_.root;
            sawRoot_ = true;
        } else {
            auto& siblings = stack_.back()->children;
            siblings.emplace_back();
            // The element is filled in place inside its parent, so no finished subtree is copied
            // or moved when it closes.
            element = &siblings.back();
        }
        element->ns = Utf8(uri);
        element->local = Utf8(localname);
        const XMLSize_t n = attrs.getLength();
        element->attributes.reserve(n);
        for (XMLSize_t i = 0; i < n; ++i)
            element->attributes.push_back({Utf8(attrs.getURI(i)), Utf8(attrs.getLocalName(i)), Utf8(attrs.getValue(i))});
        stack_.push_back(element);
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override { stack_.pop_back(); }

    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        // The parser may deliver one run of text in several calls, hence the append. Text on both
        // sides of a child is joined as well: <a>x<b/>y</a> gives `a` the text "xy".
        if (!stack_.empty())
            stack_.back()->text += UTF16to8(std::u16string_view(chars, length));
    }

    void startPrefixMapping(const XMLCh* const prefix, const XMLCh* const uri) override
    {
        // Collects the declarations of the whole document in order, without their scope. A prefix
        // declared twice appears twice.
        doc_.prefixes.emplace_back(Utf8(prefix), Utf8(uri));
    }

    // Nothing from outside the text is ever read, and a document type is never accepted.
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        // This event arrives only because the builder is also set as the lexical handler.
        throw ReadFailure{"a document type declaration is not allowed"};
    }
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        throw ReadFailure{"external entities are not allowed"};
    }

    // Warnings do not stop the read; both error levels below end it at the first report.
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override { FailAt(e); }
    void fatalError(const xercesc::SAXParseException& e) override { FailAt(e); }

private:
    [[noreturn]] static void FailAt(const xercesc::SAXParseException& e)
    {
        throw ReadFailure{"malformed XML at line " + std::to_string(e.getLineNumber()) + ": " +
                          Utf8(e.getMessage())};
    }

    XmlDocument& doc_;
    const XmlReadLimits& limits_;
    // Pointers stay valid: an element's children only grow while it is the innermost open one.
    std::vector<XmlElement*> stack_;
    size_t elements_ = 0;
    // Tells the empty stack before the root from the empty stack after it, which Complete needs.
    bool sawRoot_ = false;
};

} // namespace

// Both parts must match exactly; an attribute without a prefix has an empty namespace. The pointer
// refers into this element and ends with it or with a change to its attributes.
const std::string* XmlElement::FindAttribute(std::string_view attrNs, std::string_view attrLocal) const
{
    for (const auto& a : attributes)
        if (a.ns == attrNs && a.local == attrLocal)
            return &a.value;
    return nullptr;
}

// The outcome of the first call is kept for the life of the process, so a failure is reported
// again and not retried. On success `error` is set to empty.
bool EnsureXmlLibrary(std::string* error)
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        // Caught inside the callback because an exception leaving std::call_once would keep the
        // flag unset and make the next call run it again.
        try {
            xercesc::XMLPlatformUtils::Initialize();
        } catch (const xercesc::XMLException&) {
            failure = "the XML library could not be initialised";
        }
    });
    if (error)
        *error = failure;
    return failure.empty();
}

// On failure `out` keeps its old content. On success `error` is not written, so callers should go
// by the return value.
bool ReadXmlDocument(std::string_view input, XmlDocument& out, const XmlReadLimits& limits, std::string* error)
{
    auto failed = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (input.size() > limits.maxBytes)
        return failed("the document is too large");
    std::string initError;
    if (!EnsureXmlLibrary(&initError))
        return failed(initError);

    XmlDocument doc;
    try {
        using xercesc::XMLUni;
        std::unique_ptr<xercesc::SAX2XMLReader> parser(xercesc::XMLReaderFactory::createXMLReader());
        parser->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        // With this off, xmlns declarations are not listed among the attributes; they arrive
        // through startPrefixMapping.
        parser->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, false);
        parser->setFeature(XMLUni::fgSAX2CoreValidation, false);
        parser->setFeature(XMLUni::fgXercesSchema, false);
        parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        parser->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        TreeBuilder builder(doc, limits);
        parser->setContentHandler(&builder);
        parser->setErrorHandler(&builder);
        parser->setLexicalHandler(&builder);
        parser->setEntityResolver(&builder);
        // The last argument leaves ownership of the bytes with the caller, so `input` must stay
        // alive until parse returns. "xml" is just a name for the source, not a file to open.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(input.data()), input.size(), "xml", false);
        parser->parse(source);
        if (!builder.Complete())
            return failed("the document is incomplete");
    } catch (const ReadFailure& f) {
        return failed(f.message);
    } catch (const xercesc::OutOfMemoryException&) {
        // Xerces does not derive this type from XMLException, so the handler below would not catch
        // it.
        return failed("out of memory while reading the document");
    } catch (const xercesc::XMLException& e) {
        return failed("XML error: " + Utf8(e.getMessage()));
    } catch (const xercesc::SAXException& e) {
        return failed("XML error: " + Utf8(e.getMessage()));
    } catch (const std::bad_alloc&) {
        return failed("out of memory while reading the document");
    }
    out = std::move(doc);
    return true;
}

} // namespace zvcore::xml
