#include "Preferences/XMLReader.h"

#include <memory>
#include <mutex>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/internal/MemoryManagerImpl.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/Base64.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "Preferences/XMLLoader.h"
#include "XMLDefaultHandler.h"
#include "XMLFiles.h"

namespace app {

namespace {

// Far above anything a settings file uses, far below what makes an expansion bomb hurt.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

void ConfigureParser(xercesc::SAX2XMLReader& parser, xercesc::SecurityManager& security)
{
    using xercesc::XMLUni;
    parser.setFeature(XMLUni::fgSAX2CoreValidation, false);
    parser.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    // Nothing outside the file is ever fetched: no external DTD, no external entity, no schema.
    parser.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    parser.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    parser.setFeature(XMLUni::fgXercesLoadSchema, false);
    parser.setFeature(XMLUni::fgXercesSchema, false);
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    parser.setProperty(XMLUni::fgXercesSecurityManager, &security);
}

} // namespace

struct XMLReader::Impl {
    mutable std::recursive_mutex mutex;
    XMLDefaultHandler adapter{nullptr, nullptr};
    // The library's reader lives only for the run of one parse, so no reader object ever outlives
    // the library when it is unloaded first.
};

XMLReader::XMLReader() : impl_(std::make_unique<Impl>()) {}

XMLReader::XMLReader(SAXContentHandler& contentHandler) : XMLReader()
{
    impl_->adapter.SetContentHandler(&contentHandler);
}

XMLReader::XMLReader(SAXContentHandler& contentHandler, SAXErrorHandler& errorHandler) : XMLReader()
{
    impl_->adapter.SetContentHandler(&contentHandler);
    impl_->adapter.SetErrorHandler(&errorHandler);
}

XMLReader::~XMLReader() = default;

void XMLReader::SetContentHandler(SAXContentHandler& handler)
{
    std::lock_guard lock(impl_->mutex);
    impl_->adapter.SetContentHandler(&handler);
}

void XMLReader::SetErrorHandler(SAXErrorHandler& handler)
{
    std::lock_guard lock(impl_->mutex);
    impl_->adapter.SetErrorHandler(&handler);
}

bool XMLReader::Parse(const zvcore::UTF16String& path)
{
    std::lock_guard lock(impl_->mutex);
    if (!XMLLoader::IsLoaded())
        return false;
    if (path.empty() || !xmlfiles::FileExists(path))
        return false;

    bool ok = true;
    try {
        xercesc::SecurityManager security;
        std::unique_ptr<xercesc::SAX2XMLReaderImpl> parser(
            new xercesc::SAX2XMLReaderImpl(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr));
        ConfigureParser(*parser, security);
        parser->setContentHandler(&impl_->adapter);
        parser->setErrorHandler(&impl_->adapter);

        struct ParsingScope {
            XMLDefaultHandler& adapter;
            ~ParsingScope() { adapter.ParseEnded(); }
        } scope{impl_->adapter};

        xercesc::LocalFileInputSource source(path.c_str());
        parser->parse(source);
    } catch (...) {
        // The library's exceptions, its parse exceptions and whatever a handler throws all end
        // the parse as failed; nothing is reported.
        ok = false;
    }
    return ok;
}

int64_t XMLReader::GetLineNum() const
{
    std::lock_guard lock(impl_->mutex);
    if (const xercesc::Locator* locator = impl_->adapter.GetLocator())
        return static_cast<int64_t>(locator->getLineNumber());
    return impl_->adapter.LastLine();
}

int64_t XMLReader::GetColumnNum() const
{
    std::lock_guard lock(impl_->mutex);
    if (const xercesc::Locator* locator = impl_->adapter.GetLocator())
        return static_cast<int64_t>(locator->getColumnNumber());
    return impl_->adapter.LastColumn();
}

void XMLReader::Base64Decode(const zvcore::UTF16String& text, uint8_t* buffer, uint32_t capacity,
                             uint32_t& length)
{
    // A memory manager of our own, so decoding works whether or not the library is loaded.
    static xercesc::MemoryManagerImpl manager;
    const std::string ascii = zvcore::UTF16to8(text);
    XMLSize_t decoded = 0;
    XMLByte* bytes = xercesc::Base64::decode(reinterpret_cast<const XMLByte*>(ascii.c_str()), &decoded,
                                             &manager, xercesc::Base64::Conf_RFC2045);
    if (!bytes) {
        length = 0;
        return;
    }
    if (!buffer)
        length = static_cast<uint32_t>(decoded);
    else if (decoded <= capacity) {
        std::copy(bytes, bytes + decoded, buffer);
        length = static_cast<uint32_t>(decoded);
    } else
        length = 0;
    manager.deallocate(bytes);
}

} // namespace app
