/*
 * Builds an XML document as a DOM tree in memory and writes it to disk in one go. StartDocument
 * makes the tree and sets a cursor, `current`, on the root; StartElement appends a child there and
 * moves down to it, AddCharacters appends text there, and EndElement moves back up. EndDocument
 * serialises the tree into a memory buffer and passes the bytes to SaveWholeFile only when that
 * succeeded, so a document that fails to serialise does not touch the file. The tree and the
 * cursor are shared state behind one mutex, and the calls depend on their order: without a
 * successful StartDocument the others return false.
 */
#include "Preferences/XMLWriter.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/internal/MemoryManagerImpl.hpp>
#include <xercesc/util/Base64.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "Preferences/XMLLoader.h"
#include "XMLFiles.h"
#include "zvcore/debug/Trace.h"

namespace app {

namespace {

const XMLCh kCore[] = u"Core";
const XMLCh kLineFeed[] = u"\n";
// Written with an explicit length of 3, so the literal's terminating zero stays out of the file.
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// The characters XML 1.0 allows. Storable passes single UTF-16 units, so it handles characters
// above U+FFFF as surrogate pairs before it asks here.
bool IsXMLChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

/// XML 1.0 cannot hold control characters, U+FFFE, U+FFFF or unpaired surrogates, and the library
/// refuses to serialise a document holding one. Each becomes U+FFFD, so that one odd value does not
/// keep a whole file from being saved.
zvcore::UTF16String Storable(const zvcore::UTF16String& text)
{
    // One unit goes out for each unit that comes in, so the length never changes: `a`, U+0001, `b`
    // becomes `a`, U+FFFD, `b`.
    zvcore::UTF16String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // The size test comes before the look at text[i + 1], so a high surrogate at the very end
        // counts as unpaired.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            out += c;
            // Steps over the low half too; otherwise the next round would take it for an unpaired
            // surrogate and replace it.
            out += text[++i];
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Only this unit is replaced. For D83D 0041 the result is FFFD 0041, because the `A`
            // is examined in its own round.
            out += u'\uFFFD';
        } else {
            // A zero unit is replaced here as well, so the c_str() given to the DOM does not end
            // the text early.
            out += IsXMLChar(c) ? c : u'\uFFFD';
        }
    }
    return out;
}

} // namespace

// True when Storable would change nothing, which includes empty text and text that already holds
// U+FFFD.
bool XMLWriter::IsStorableText(const zvcore::UTF16String& text) { return Storable(text) == text; }

namespace {

// Values are made storable, names are not: a name the library rejects throws a DOMException, which
// the callers catch. An attribute that already exists gets the new value.
void SetAttributes(xercesc::DOMElement& element, const XMLWriter::AttributeMap& attributes)
{
    for (const auto& [name, value] : attributes)
        element.setAttribute(name.c_str(), Storable(value).c_str());
}

// Asks first because setParameter throws for a parameter or value the serializer does not support;
// such a setting is skipped.
void SetIfPossible(xercesc::DOMConfiguration& config, const XMLCh* parameter)
{
    if (config.canSetParameter(parameter, true))
        config.setParameter(parameter, true);
}

} // namespace

struct XMLWriter::Impl {
    std::recursive_mutex mutex;
    zvcore::UTF16String path;
    // Owned, and given back with release(), not delete.
    xercesc::DOMDocument* document = nullptr;
    // Points into `document` and is not owned. After the root has been ended it is the document
    // node itself.
    xercesc::DOMNode* current = nullptr;
    std::string failure; // why the last EndDocument wrote nothing

    ~Impl()
    {
        if (document)
            document->release();
    }
};

// Only remembers the path; the file is not touched before EndDocument.
XMLWriter::XMLWriter(const zvcore::UTF16String& path) : impl_(std::make_unique<Impl>())
{
    impl_->path = path;
}

// Does not save: a tree that never went through EndDocument is dropped.
XMLWriter::~XMLWriter()
{
    std::lock_guard lock(impl_->mutex);
    impl_->current = nullptr;
    if (impl_->document) {
        impl_->document->release();
        // Cleared so that the destructor of Impl, which runs next, does not release the document a
        // second time.
        impl_->document = nullptr;
    }
}

// One writer builds one document. EndDocument keeps the tree, so a second StartDocument returns
// false even after a save.
bool XMLWriter::StartDocument(const zvcore::UTF16String& rootName)
{
    std::lock_guard lock(impl_->mutex);
    if (!XMLLoader::IsLoaded() || impl_->document)
        return false;
    xercesc::DOMImplementation* dom = xercesc::DOMImplementationRegistry::getDOMImplementation(kCore);
    if (!dom)
        return false;
    try {
        impl_->document = dom->createDocument(nullptr, rootName.c_str(), nullptr,
                                              xercesc::XMLPlatformUtils::fgMemoryManager);
    } catch (const xercesc::DOMException&) {
        // `document` is still null here, so StartDocument can be called again with another name.
        return false; // a root name the library rejects
    }
    if (!impl_->document)
        return false;
    impl_->current = impl_->document->getDocumentElement();
    return impl_->current != nullptr;
}

// Goes to the root directly, so it works wherever the cursor is and does not move it.
bool XMLWriter::AddAttributesToRootElement(const AttributeMap& attributes)
{
    std::lock_guard lock(impl_->mutex);
    if (!impl_->document)
        return false;
    if (xercesc::DOMElement* root = impl_->document->getDocumentElement()) {
        try {
            SetAttributes(*root, attributes);
        } catch (const xercesc::DOMException&) {
            // Library exceptions leave this class as std::runtime_error, so callers need not catch
            // Xerces types.
            throw std::runtime_error("DOMException");
        }
    }
    return true;
}

bool XMLWriter::StartElement(const zvcore::UTF16String& name, const AttributeMap& attributes)
{
    std::lock_guard lock(impl_->mutex);
    if (!impl_->document || !impl_->current)
        return false;
    try {
        xercesc::DOMElement* element = impl_->document->createElement(name.c_str());
        if (!element)
            return false;
        // Attributes are set before the element joins the tree. If a name is rejected, the tree
        // and the cursor stay as they were, and the loose element goes when the document is
        // released.
        SetAttributes(*element, attributes);
        // Once the root has been ended the cursor is the document node, which accepts no second
        // element; appendChild then throws.
        impl_->current->appendChild(element);
        impl_->current = element;
    } catch (const xercesc::DOMException&) {
        throw std::runtime_error("DOMException");
    }
    return true;
}

bool XMLWriter::AddCharacters(const zvcore::UTF16String& text)
{
    std::lock_guard lock(impl_->mutex);
    if (!impl_->document || !impl_->current)
        return false;
    try {
        xercesc::DOMText* node = impl_->document->createTextNode(Storable(text).c_str());
        if (!node)
            return false;
        // Adds a new text node after what the current element already holds; the cursor does not
        // move.
        impl_->current->appendChild(node);
    } catch (const xercesc::DOMException&) {
        throw std::runtime_error("DOMException");
    }
    return true;
}

// With `a` open inside the root, the first call moves to the root, the second to the document
// node, and later calls change nothing but still return true.
bool XMLWriter::EndElement()
{
    std::lock_guard lock(impl_->mutex);
    if (!impl_->current)
        return false;
    // The root element's parent is the document node, whose parent is null: past the root the
    // current node stays where it is.
    if (xercesc::DOMNode* parent = impl_->current->getParentNode())
        impl_->current = parent;
    return true;
}

// Elements still open need no EndElement first, since the tree is complete at all times. The tree
// survives the call, so it can be extended and saved again.
bool XMLWriter::EndDocument(bool byteOrderMark, bool xmlDeclaration)
{
    static const zvcore::debug::TraceChannel trace("app::XMLWriter", 1);
    std::lock_guard lock(impl_->mutex);
    // Set in advance for the early returns below; later failures replace it with a more exact text
    // and success clears it.
    impl_->failure = "the document could not be serialised";
    if (!impl_->document)
        return false;
    xercesc::DOMImplementation* dom = xercesc::DOMImplementationRegistry::getDOMImplementation(kCore);
    if (!dom)
        return false;

    // 10000 is the starting capacity; the buffer grows when the document needs more.
    xercesc::MemBufFormatTarget target(10000);
    {
        xercesc::DOMLSSerializer* serializer = dom->createLSSerializer();
        if (!serializer)
            return false;
        xercesc::DOMLSOutput* output = dom->createLSOutput();
        if (!output) {
            // The guard below does not exist yet, so the serializer has to be released by hand.
            serializer->release();
            return false;
        }
        // Releases both objects on every way out of this block, including the returns in the catch
        // handlers.
        struct Release {
            xercesc::DOMLSSerializer* serializer;
            xercesc::DOMLSOutput* output;
            ~Release()
            {
                output->release();
                serializer->release();
            }
        } release{serializer, output};

        serializer->setNewLine(kLineFeed);
        xercesc::DOMConfiguration* config = serializer->getDomConfig();
        SetIfPossible(*config, xercesc::XMLUni::fgDOMWRTFormatPrettyPrint);
        // The library writes a declaration only before a document node, so with one wanted the
        // whole document is written, else its root element alone. The byte-order mark is ours.
        if (xmlDeclaration)
            SetIfPossible(*config, xercesc::XMLUni::fgDOMXMLDeclaration);
        else if (config->canSetParameter(xercesc::XMLUni::fgDOMXMLDeclaration, false))
            config->setParameter(xercesc::XMLUni::fgDOMXMLDeclaration, false);
        output->setByteStream(&target);
        // Has to precede write(), since the target simply appends what it is given.
        if (byteOrderMark)
            target.writeChars(reinterpret_cast<const XMLByte*>(kUtf8ByteOrderMark), 3, nullptr);
        xercesc::DOMNode* node = xmlDeclaration ? static_cast<xercesc::DOMNode*>(impl_->document)
                                                : impl_->document->getDocumentElement();
        try {
            serializer->write(node, output);
        } catch (const xercesc::DOMException& e) {
            // Text the library cannot serialise: no file is written rather than a broken one.
            impl_->failure = zvcore::UTF16to8(e.getMessage() ? e.getMessage() : u"DOMException");
            trace(impl_->failure + ": " + xmlfiles::FullPath(impl_->path));
            return false;
        } catch (const xercesc::XMLException& e) {
            impl_->failure = zvcore::UTF16to8(e.getMessage());
            trace(impl_->failure + ": " + xmlfiles::FullPath(impl_->path));
            return false;
        }
    }

    // Nothing serialised: keep whatever file is there rather than replacing it with nothing.
    if (target.getLen() == 0) {
        impl_->failure = "nothing was serialised";
        return false;
    }
    // The failure text is passed along, and it is what gets traced when saving fails.
    if (!xmlfiles::SaveWholeFile(impl_->path, target.getRawBuffer(), target.getLen(), impl_->failure)) {
        trace(impl_->failure);
        return false;
    }
    impl_->failure.clear();
    return true;
}

// Returns a copy taken under the lock, so a later EndDocument cannot change it in the caller's
// hands. Empty after a successful save.
std::string XMLWriter::GetFailureText() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->failure;
}

// Null data leaves `text` as it was, while a length of zero or a failed encoding empties it. Three
// bytes become four characters: `Man` gives `TWFu`.
void XMLWriter::Base64Encode(const uint8_t* data, uint32_t length, zvcore::UTF16String& text)
{
    if (!data)
        return;
    if (length == 0) {
        text.clear();
        return;
    }
    // A memory manager of our own, so encoding works whether or not the library is loaded.
    static xercesc::MemoryManagerImpl manager;
    XMLSize_t encodedLength = 0;
    XMLByte* encoded = xercesc::Base64::encode(data, length, &encodedLength, &manager);
    if (!encoded) {
        text.clear();
        return;
    }
    // Base64 is plain ASCII, so widening each byte to a 16-bit unit is a correct conversion.
    text.assign(encoded, encoded + encodedLength);
    // The buffer came from this manager and must go back to the same one.
    manager.deallocate(encoded);
}

} // namespace app
