// The file's text into the element tree: a SAX reader over Xerces-C that refuses a DOCTYPE and
// resolves no external entity, and the reading side of our own escapes.

#include <memory>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "SessionFile.h"

namespace hvsx {
namespace {

namespace x = XERCES_CPP_NAMESPACE;

// Works on one code point and appends one to four bytes by range, the lead byte carrying the top
// bits and each later byte six more. U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes for 0x800 to 0xFFFF: U+20AC gives E2, 82, AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Gives exactly one byte for each UTF-16 unit, '?' for those outside ASCII, so the length matches
// the key units startElement reserves. Null gives an empty string.
std::string Ascii(const XMLCh* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

std::string Message(const XMLCh* text)
{
    std::string out;
    for (; text && *text; ++text)
        AppendUtf8(out, *text);
    return out;
}

// The reader never follows an entity out of the file.
class NoEntities : public x::EntityResolver {
public:
    x::InputSource* resolveEntity(const XMLCh*, const XMLCh*) override
    {
        // No locator is at hand here, so the place is given as 0, 0.
        throw Damage(0, 0, "an external entity is not allowed");
    }
};

// Builds the tree in document order, with the stack holding the path from the root to the
// innermost open element. Only that innermost element gains children, and its earlier children
// have already left the stack, so no pointer on the stack refers to an item of a list that is
// growing.
class TreeBuilder : public x::DefaultHandler {
public:
    explicit TreeBuilder(Element& root) : root_(root) {}

    void setDocumentLocator(const x::Locator* const locator) override { locator_ = locator; }
    // This and startEntity are lexical events: they arrive only because ParseText also sets the
    // builder as lexical handler.
    void startDTD(const XMLCh*, const XMLCh*, const XMLCh*) override { Fail("a DOCTYPE is not allowed"); }
    void startEntity(const XMLCh*) override { Fail("an entity is not allowed"); }

    void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const x::Attributes& attributes) override
    {
        // The stack holds the open ancestors, so the root is checked at size 0 and the tree gets
        // at most kMaxDepth levels.
        if (int(stack_.size()) >= kMaxDepth)
            Fail("elements nested too deep");
        Element* element = nullptr;
        if (stack_.empty()) {
            // The stack is empty both before the root opens and after it closes; seenRoot_ tells
            // the two apart, so root_ is filled only once.
            if (seenRoot_)
                Fail("a second root element");
            seenRoot_ = true;
            element = &root_;
            element->name = Ascii(qname);
        } else {
            element = &stack_.back()->Add(Ascii(qname));
        }
        if (locator_) {
            element->line = locator_->getLineNumber();
            element->column = locator_->getColumnNumber();
        }
        // Each text sized once: a session's elements are many and their attributes small.
        const XMLSize_t count = attributes.getLength();
        size_t keyUnits = 0, valueUnits = 0;
        for (XMLSize_t i = 0; i < count; ++i) {
            keyUnits += x::XMLString::stringLen(attributes.getQName(i));
            valueUnits += x::XMLString::stringLen(attributes.getValue(i));
        }
        element->Reserve(count, keyUnits, valueUnits);
        for (XMLSize_t i = 0; i < count; ++i) {
            // Xerces itself refuses an attribute given twice.
            const std::string key = Ascii(attributes.getQName(i));
            const XMLCh* value = attributes.getValue(i);
            // The view points into the parser's own zero-terminated text, good only during this
            // callback. XML cannot carry U+0000, so the terminator cuts nothing off.
            element->Set(key, value ? std::u16string_view(reinterpret_cast<const char16_t*>(value)) : std::u16string_view());
        }
        stack_.push_back(element);
    }
    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        if (!stack_.empty())
            stack_.pop_back();
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        // SAX may deliver one run of text in several pieces, hence append and not assign. The
        // piece is measured by length, not by a terminator.
        if (!stack_.empty())
            stack_.back()->text.append(reinterpret_cast<const char16_t*>(chars), length);
    }
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override { characters(chars, length); }

    void fatalError(const x::SAXParseException& e) override
    {
        throw Damage(e.getLineNumber(), e.getColumnNumber(), Message(e.getMessage()));
    }
    // Errors the parser could continue after end the parse as well, so no partly accepted tree
    // comes back.
    void error(const x::SAXParseException& e) override { fatalError(e); }

private:
    [[noreturn]] void Fail(const std::string& reason)
    {
        throw Damage(locator_ ? locator_->getLineNumber() : 0, locator_ ? locator_->getColumnNumber() : 0, reason);
    }

    // Borrowed from ParseText, where it is declared before the builder and so outlives it.
    Element& root_;
    const x::Locator* locator_ = nullptr;
    std::vector<Element*> stack_;
    bool seenRoot_ = false;
};

} // namespace

Element ParseText(const std::string& bytes)
{
    Element root;
    // Xerces must already have been initialised by XMLPlatformUtils::Initialize.
    std::unique_ptr<x::SAX2XMLReader> reader(x::XMLReaderFactory::createXMLReader());
    // Without namespace processing a prefix is just part of the name, which is why startElement
    // reads the qname.
    reader->setFeature(x::XMLUni::fgSAX2CoreNameSpaces, false);
    reader->setFeature(x::XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(x::XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(x::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setFeature(x::XMLUni::fgXercesSkipDTDValidation, true);
    TreeBuilder builder(root);
    NoEntities entities;
    // The reader does not own its handlers; they have to live until parse returns.
    reader->setContentHandler(&builder);
    reader->setErrorHandler(&builder);
    reader->setLexicalHandler(&builder);
    reader->setEntityResolver(&entities);
    x::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "session");
    // The parser reads the caller's bytes where they are instead of a copy of its own.
    source.setCopyBufToStream(false);
    try {
        reader->parse(source);
    } catch (const Damage&) {
        // Damage thrown by the callbacks already has its place and reason, so it passes unchanged.
        throw;
    } catch (const x::SAXParseException& e) {
        throw Damage(e.getLineNumber(), e.getColumnNumber(), Message(e.getMessage()));
    } catch (const x::XMLException& e) {
        throw Damage(e.getSrcLine(), 0, Message(e.getMessage()));
    }
    // startElement names the root, so an empty name means that no element was reported.
    if (root.name.empty())
        throw Damage(1, 1, "the file holds no element");
    return root;
}

std::u16string Unescape(std::u16string_view value, bool& ok)
{
    ok = true;
    if (value.find(u'\\') == std::u16string_view::npos)
        return std::u16string(value);
    std::u16string out;
    // An escape only ever shrinks, so the input's length is enough.
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            out += value[i];
            continue;
        }
        if (i + 1 < value.size() && value[i + 1] == u'\\') {
            out += u'\\';
            ++i;
            continue;
        }
        if (i + 5 >= value.size() || value[i + 1] != u'u') {
            ok = false;
            return {};
        }
        char16_t unit = 0;
        for (size_t k = i + 2; k < i + 6; ++k) {
            const char16_t c = value[k];
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            // Lowercase hex digits are refused too, as the writer makes only uppercase ones.
            if (digit < 0) {
                ok = false;
                return {};
            }
            // Each digit pushes the earlier ones up four bits: D800 builds 0xD, 0xD8, 0xD80,
            // 0xD800.
            unit = char16_t((unit << 4) | digit);
        }
        // Only what the writer escapes may come escaped: anything else is damage.
        const bool escapable = (unit >= 1 && unit < 0x20) || unit == 0xFFFE || unit == 0xFFFF ||
                               (unit >= 0xD800 && unit <= 0xDFFF);
        if (!escapable) {
            ok = false;
            return {};
        }
        out += unit;
        // Five here and one from the loop step past all six units.
        i += 5;
    }
    return out;
}

} // namespace hvsx
