// The reader of the property-list text form (described in PropListUtils.h), over Xerces-C SAX2.

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "PropListForm.h"
#include "PropListImpl.h"
#include "PropListText.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/xml/XmlTree.h"

namespace zvcore::proplist::utils {

namespace {

using xercesc::Attributes;
using xercesc::XMLUni;

// Compared with the number of open elements, the root included, before another is pushed: with 256
// open one more may start, with 257 it may not.
constexpr size_t kMaxDepth = 256;
// Entries are counted over the whole document, sub-lists and their contents included, not per
// list. The same holds for array items.
constexpr size_t kMaxEntries = 1'000'000;
constexpr size_t kMaxItems = 16'000'000;

/// Raised inside the handler; ends the parse with its message.
struct ReadFailure {
    std::string message;
};

// An absent attribute comes from Xerces as null and reads here as empty text, so a missing version
// or item type ends in the ordinary error for an unknown one.
std::u16string_view View(const XMLCh* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

/// ASCII text of a number; nothing when the text holds anything else.
bool Ascii(std::u16string_view s, std::string& out)
{
    out.clear();
    for (char16_t c : s) {
        // Refusing wide characters before the cast matters: cut to a byte, U+0131 would become
        // 0x31 and pass for the digit 1.
        if (c > 0x7E)
            return false;
        out += static_cast<char>(c);
    }
    return true;
}

// Blanks around the number are dropped, but the rest must be consumed whole: "12x" stops at the x,
// so r.ptr is not end and the text is refused. A value outside T fails through r.ec, as "70000"
// does for a 16-bit integer. from_chars accepts no leading plus sign, and a minus only for signed
// types.
template <class T>
bool ParseNumber(std::u16string_view text, T& value)
{
    std::string a;
    if (!Ascii(Trim(text), a) || a.empty())
        return false;
    const char* end = a.data() + a.size();
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>)
        r = std::from_chars(a.data(), end, value, std::chars_format::general);
    else
        r = std::from_chars(a.data(), end, value, 10);
    return r.ec == std::errc() && r.ptr == end;
}

// Builds the list from SAX events with a stack holding one frame per open element. List frames
// point at the list being filled, array frames gather their items, and scalar and item frames
// gather text that is parsed when the element ends. Trouble leaves through Fail or FailAt as a
// ReadFailure, which ReadPropList catches.
class Handler : public xercesc::DefaultHandler {
public:
    // The root frame points at this member, so the handler must stay where it is during the parse,
    // and result may be moved out only afterwards.
    PropList result;
    bool Complete() const { return sawRoot_ && stack_.empty(); }

    void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }

    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const Attributes& attrs) override
    {
        std::u16string_view name = View(qname);
        // An empty stack means this element is the root, the one place where the form's name and
        // version are checked.
        if (stack_.empty()) {
            if (sawRoot_ || name != u"proplist")
                Fail("the document is not a property list");
            std::u16string_view version = View(attrs.getValue(u"version"));
            if (version != u"1")
                Fail("unsupported property list version \"" + UTF16to8(version) + "\"");
            sawRoot_ = true;
            stack_.push_back(Frame(Kind::List, &result));
            return;
        }
        if (stack_.size() > kMaxDepth)
            Fail("the property list is nested too deeply");
        // This refers into the vector, so it must not be used after a push_back, which may move
        // the frames. The array case therefore reads top.type before it pushes.
        Frame& top = stack_.back();
        switch (top.kind) {
        case Kind::List: StartEntry(top, name, attrs); break;
        case Kind::Array: {
            if (name != u"v")
                Fail("an array holds an element other than its items");
            if (++items_ > kMaxItems)
                Fail("the property list holds too many array items");
            Frame item(Kind::Item);
            // The type has to be set before the attributes are read, because ReadValueAttributes
            // permits enc only on the two text types.
            item.type = form::ItemType(top.type);
            ReadValueAttributes(item, attrs);
            stack_.push_back(std::move(item));
            break;
        }
        case Kind::Scalar:
        case Kind::Item: Fail("a value holds an element");
        }
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        // The frame is taken off first so that stack_.back() below is the parent. Only the root
        // has no parent, and it is a List, whose case does not look for one.
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        switch (done.kind) {
        case Kind::List: break; // in place since its start
        case Kind::Scalar: Store(stack_.back(), done.key, ParseScalar(done)); break;
        case Kind::Array: Store(stack_.back(), done.key, std::move(done.array)); break;
        case Kind::Item: AppendItem(stack_.back().array, ParseScalar(done)); break;
        }
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        if (stack_.empty())
            return;
        Frame& top = stack_.back();
        std::u16string_view s(chars, length);
        if (top.kind == Kind::Scalar || top.kind == Kind::Item) {
            // The parser may deliver one text in several calls, so the pieces are joined here and
            // parsed only in endElement.
            top.text.append(s);
            return;
        }
        // Indentation between elements is let through; other characters directly inside a list or
        // an array end the parse.
        for (char16_t c : s)
            if (!IsBlank(c))
                Fail("text outside of a value");
    }

    // Nothing from outside the text is ever read, and a document type is never accepted.
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        // Refusing the declaration at its start also keeps out entities that a document could
        // define for itself. The event arrives only because ReadPropList sets this object as the
        // lexical handler.
        Fail("a document type declaration is not allowed");
    }
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        Fail("external entities are not allowed");
    }

    void warning(const xercesc::SAXParseException&) override {}
    // Recoverable errors end the parse just as fatal ones do, so no list is built from a document
    // the parser complained about.
    void error(const xercesc::SAXParseException& e) override { FailAt(e); }
    void fatalError(const xercesc::SAXParseException& e) override { FailAt(e); }

private:
    enum class Kind { List, Array, Scalar, Item };
    // What is known of one open element. The list pointer is set only for List frames and is not
    // owned; key, text, bits and array are filled only by the kinds that need them.
    struct Frame {
        explicit Frame(Kind k, PropList* l = nullptr) : kind(k), list(l) {}
        Kind kind;
        PropList* list = nullptr;
        // For an Array frame this is the array type, not that of its items; form::ItemType derives
        // the latter for each item frame.
        PropListPropertyType type = kPropertyType_None;
        std::string key;
        std::u16string text;
        std::u16string bits;
        bool base64 = false;
        Value array;
    };

    [[noreturn]] void Fail(const std::string& why)
    {
        std::string where;
        if (locator_)
            where = " (line " + std::to_string(locator_->getLineNumber()) + ")";
        throw ReadFailure{why + where};
    }

    [[noreturn]] void FailAt(const xercesc::SAXParseException& e)
    {
        throw ReadFailure{"malformed XML at line " + std::to_string(e.getLineNumber()) + ": " +
                          UTF16to8(View(e.getMessage()))};
    }

    // A key stands in k as plain text or in kb as base64 of its bytes, which allows keys that XML
    // cannot carry: kb="AQ==" is the single byte 1. When both are present, k is used.
    std::string ReadKey(const Attributes& attrs)
    {
        if (const XMLCh* k = attrs.getValue(u"k"))
            return UTF16to8(View(k));
        if (const XMLCh* kb = attrs.getValue(u"kb")) {
            auto bytes = text::DecodeBase64(View(kb));
            if (!bytes)
                Fail("a key is not valid base64");
            return std::string(bytes->begin(), bytes->end());
        }
        Fail("an entry has no key");
    }

    void ReadValueAttributes(Frame& f, const Attributes& attrs)
    {
        if (const XMLCh* enc = attrs.getValue(u"enc")) {
            if (View(enc) != u"base64")
                Fail("unknown text encoding \"" + UTF16to8(View(enc)) + "\"");
            if (f.type != kPropertyType_UTF16String && f.type != kPropertyType_String)
                Fail("only texts may be encoded");
            f.base64 = true;
        }
        // The pattern is only stored here; ParseFloat checks it, and only when the text itself
        // reads as NaN.
        if (const XMLCh* bits = attrs.getValue(u"bits"))
            f.bits = View(bits);
    }

    // Opens an entry of a list. The key is checked for a duplicate before the value is read, which
    // is enough: no sibling can start until this element has ended and been stored.
    void StartEntry(Frame& parent, std::u16string_view name, const Attributes& attrs)
    {
        if (++entries_ > kMaxEntries)
            Fail("the property list holds too many entries");
        std::string key = ReadKey(attrs);
        if (parent.list->HasProperty(key))
            Fail("the key \"" + key + "\" appears twice in one list");
        if (name == u"list") {
            // The sub-list is made inside its parent at once and filled through this pointer, so
            // its end tag has nothing left to store.
            PropList* sub = parent.list->NewSubList(key);
            stack_.push_back(Frame(Kind::List, sub));
            return;
        }
        Frame f(Kind::Scalar);
        f.key = std::move(key);
        if (name == u"array") {
            f.kind = Kind::Array;
            // Two lookups: "i32" gives Int32 and then Int32Array. "data" names a scalar but has no
            // array type, so it is refused like an unknown or missing name.
            f.type = form::ArrayType(form::ScalarType(View(attrs.getValue(u"of"))));
            if (f.type == kPropertyType_None)
                Fail("unknown array item type \"" + UTF16to8(View(attrs.getValue(u"of"))) + "\"");
            // Starting with the right vector keeps the type of an array that has no items, and it
            // is what later tells AppendItem which type to append.
            f.array = EmptyArray(f.type);
        } else {
            f.type = form::ScalarType(name);
            if (f.type == kPropertyType_None)
                Fail("unknown element \"" + UTF16to8(name) + "\"");
            ReadValueAttributes(f, attrs);
        }
        stack_.push_back(std::move(f));
    }

    static Value EmptyArray(PropListPropertyType type)
    {
        switch (type) {
        case kPropertyType_UTF16StringArray: return std::vector<UTF16String>();
        case kPropertyType_StringArray: return std::vector<std::string>();
        case kPropertyType_BoolArray: return std::vector<bool>();
        case kPropertyType_UInt16Array: return std::vector<std::uint16_t>();
        case kPropertyType_Int32Array: return std::vector<std::int32_t>();
        case kPropertyType_UInt32Array: return std::vector<std::uint32_t>();
        case kPropertyType_Int64Array: return std::vector<std::int64_t>();
        case kPropertyType_UInt64Array: return std::vector<std::uint64_t>();
        case kPropertyType_FloatArray: return std::vector<float>();
        case kPropertyType_DoubleArray: return std::vector<double>();
        default: return {};
        }
    }

    // The text "nan" cannot carry a NaN's sign and payload, so bits may give the exact pattern as
    // hex digits, 8 for a float and 16 for a double. For a float, 7fc00001 is accepted, while
    // 7f800000 is infinity and is refused.
    template <class F, class Bits>
    F ParseFloat(const Frame& f)
    {
        F value;
        if (!ParseNumber(f.text, value))
            Fail("\"" + UTF16to8(f.text) + "\" is not a number");
        if (std::isnan(value) && !f.bits.empty()) {
            Bits bits;
            std::string hex;
            if (!Ascii(f.bits, hex) || hex.size() != sizeof(Bits) * 2)
                Fail("bad NaN bit pattern");
            auto r = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
            if (r.ec != std::errc() || r.ptr != hex.data() + hex.size())
                Fail("bad NaN bit pattern");
            F fromBits;
            // Copying the bytes is the defined way to reinterpret them; Bits must be exactly as
            // wide as F.
            std::memcpy(&fromBits, &bits, sizeof bits);
            if (!std::isnan(fromBits))
                Fail("a NaN bit pattern that is no NaN");
            value = fromBits;
        }
        return value;
    }

    template <class T>
    T ParseInteger(const Frame& f)
    {
        T value;
        if (!ParseNumber(f.text, value))
            Fail("\"" + UTF16to8(f.text) + "\" is not a number of its type");
        return value;
    }

    std::vector<std::uint8_t> Decode(const Frame& f)
    {
        auto bytes = text::DecodeBase64(f.text);
        if (!bytes)
            Fail("a value is not valid base64");
        return std::move(*bytes);
    }

    // Turns the gathered text into the variant alternative that belongs to f.type. Texts keep
    // their blanks exactly, while numbers and truth values are trimmed first.
    Value ParseScalar(const Frame& f)
    {
        switch (f.type) {
        case kPropertyType_UTF16String: {
            if (!f.base64)
                return UTF16String(f.text);
            std::vector<std::uint8_t> b = Decode(f);
            if (b.size() % 2 != 0)
                Fail("UTF-16 text of an odd length");
            UTF16String s(b.size() / 2, u'\0');
            // The bytes are joined low byte first whatever the machine's own order: 0x41 0x00
            // gives U+0041.
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
            return s;
        }
        case kPropertyType_String: {
            if (!f.base64)
                return UTF16to8(f.text);
            std::vector<std::uint8_t> b = Decode(f);
            return std::string(b.begin(), b.end());
        }
        case kPropertyType_Data: return Decode(f);
        case kPropertyType_Bool: {
            std::u16string_view t = Trim(f.text);
            if (t == u"true" || t == u"1")
                return true;
            if (t == u"false" || t == u"0")
                return false;
            Fail("\"" + UTF16to8(f.text) + "\" is not a truth value");
        }
        case kPropertyType_UInt16: return ParseInteger<std::uint16_t>(f);
        case kPropertyType_Int32: return ParseInteger<std::int32_t>(f);
        case kPropertyType_UInt32: return ParseInteger<std::uint32_t>(f);
        case kPropertyType_Int64: return ParseInteger<std::int64_t>(f);
        case kPropertyType_UInt64: return ParseInteger<std::uint64_t>(f);
        case kPropertyType_Float: return ParseFloat<float, std::uint32_t>(f);
        case kPropertyType_Double: return ParseFloat<double, std::uint64_t>(f);
        default: Fail("a value of no known type");
        }
    }

    // The parent is a List frame here, as arrays accept only items and values accept no elements,
    // so its list pointer is set.
    static void Store(Frame& parent, const std::string& key, Value value)
    {
        detail::PropListAccess::Of(*parent.list).Set(key, std::move(value));
    }

    // Appends only if the array holds a vector of T, and otherwise leaves both values untouched
    // for the next attempt. std::get would throw if the item held another type.
    template <class T>
    static bool TryAppend(Value& array, Value& item)
    {
        auto* vec = std::get_if<std::vector<T>>(&array);
        if (!vec)
            return false;
        vec->push_back(std::move(std::get<T>(item))); // the item was parsed as the array's item type
        return true;
    }

    static void AppendItem(Value& array, Value item)
    {
        // The chain stops at the first match, so an item is moved at most once.
        TryAppend<UTF16String>(array, item) || TryAppend<std::string>(array, item) ||
            TryAppend<bool>(array, item) || TryAppend<std::uint16_t>(array, item) ||
            TryAppend<std::int32_t>(array, item) || TryAppend<std::uint32_t>(array, item) ||
            TryAppend<std::int64_t>(array, item) || TryAppend<std::uint64_t>(array, item) ||
            TryAppend<float>(array, item) || TryAppend<double>(array, item);
    }

    const xercesc::Locator* locator_ = nullptr;
    // The innermost open element is at the back. It is empty before the root starts and after it
    // ends.
    std::vector<Frame> stack_;
    bool sawRoot_ = false;
    size_t entries_ = 0;
    size_t items_ = 0;
};

} // namespace

// Parses into the handler's own list and moves it out only on success, so list keeps its old
// content whenever false is returned. The error pointer may be null.
bool ReadPropList(std::string_view input, PropList& list, std::string* error)
{
    auto failed = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (input.size() > kMaxPropListTextSize)
        return failed("the property list is too large");
    std::string initError;
    // Xerces must be initialised before a reader is created, so this has to come first.
    if (!xml::EnsureXmlLibrary(&initError))
        return failed(initError);

    try {
        std::unique_ptr<xercesc::SAX2XMLReader> parser(xercesc::XMLReaderFactory::createXMLReader());
        // With namespaces off, names are taken as written, which is why the handler compares
        // qname.
        parser->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
        parser->setFeature(XMLUni::fgSAX2CoreValidation, false);
        parser->setFeature(XMLUni::fgXercesSchema, false);
        parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        parser->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        Handler handler;
        parser->setContentHandler(&handler);
        parser->setErrorHandler(&handler);
        parser->setLexicalHandler(&handler);
        parser->setEntityResolver(&handler);
        // The final false leaves the buffer with the caller: the parser reads input in place, so
        // it must stay alive until parse returns.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(input.data()), input.size(),
                                          "proplist", false);
        parser->parse(source);
        if (!handler.Complete())
            return failed("the property list is incomplete");
        list = std::move(handler.result);
        return true;
    } catch (const ReadFailure& f) {
        return failed(f.message);
    } catch (const xercesc::OutOfMemoryException&) {
        return failed("out of memory while reading the property list");
    } catch (const xercesc::XMLException& e) {
        return failed("XML error: " + UTF16to8(View(e.getMessage())));
    } catch (const xercesc::SAXException& e) {
        return failed("XML error: " + UTF16to8(View(e.getMessage())));
    } catch (const std::bad_alloc&) {
        return failed("out of memory while reading the property list");
    }
}

} // namespace zvcore::proplist::utils
