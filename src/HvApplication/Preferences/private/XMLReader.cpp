/*
 * Parses an XML file or a block of bytes with a pooled SAX2 reader of the library and records why
 * a parse failed. Parse and ParseBytes clear the last failure, check that the library is loaded
 * and the input is not too large, then hand ParseSource a function that makes the input source.
 * ParseSource borrows a reader, points it at this object's adapter, runs it and turns exceptions
 * into a Failure. Idle readers are shared by all XMLReader objects through one locked pool, which
 * must be emptied before the library shuts down. Base64Decode stands apart and needs none of this.
 */
#include "Preferences/XMLReader.h"

#include <memory>
#include <mutex>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/internal/MemoryManagerImpl.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/Base64.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "Preferences/XMLLoader.h"
#include "XMLDefaultHandler.h"
#include "XMLParserPool.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/RegularFileReader.h"

namespace app {

namespace {

// Far above anything a settings file uses, far below what makes an expansion bomb hurt.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// Runs once for each new reader; the settings stay with it in the pool, so anything that differs
// from parse to parse must not be set here.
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
    // The parser keeps only this pointer, so the security manager must live as long as the parser.
    // PooledXMLParser holds both on the heap and declares the manager first, so it is destroyed
    // last.
    parser.setProperty(XMLUni::fgXercesSecurityManager, &security);
}

// A few readers cover the threads that parse at once; more would only hold memory.
constexpr size_t kMaxIdleParsers = 4;

// The mutex guards idle. A reader in use is not listed here; it belongs to the parse that took it.
struct ParserPool {
    std::mutex mutex;
    std::vector<std::unique_ptr<detail::PooledXMLParser>> idle;
};

// Never destroyed: readers still kept at exit (the library never unloaded) are left to the
// process rather than deleted after the library's own statics.
ParserPool& Pool()
{
    static ParserPool* pool = new ParserPool;
    return *pool;
}

/// The bytes of a file that RegularFileReader opened, for the library; a file that grows past
/// the limit while it is read is refused.
class FileStream : public xercesc::BinInputStream {
public:
    explicit FileStream(zvcore::filesupport::RegularFileReader& file) : file_(file) {}
    XMLFilePos curPos() const override { return position_; }
    // A return of zero tells the library that the input has ended. Failures are thrown because
    // zero would make a broken read look like a normal end.
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override
    {
        const long long n = file_.Read(toFill, maxToRead);
        if (n < 0)
            throw XMLParseRefused{"it could not be read to its end"};
        position_ += static_cast<XMLFilePos>(n);
        // Parse has already checked the size at opening; this counts the bytes that really arrive,
        // which catches a file that grew since.
        if (position_ > XMLReader::kMaxFileBytes)
            throw XMLParseRefused{"it is larger than a file of ours may be"};
        return static_cast<XMLSize_t>(n);
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    zvcore::filesupport::RegularFileReader& file_;
    XMLFilePos position_ = 0;
};

// Borrows the open file, so the RegularFileReader must outlive both this source and its stream. In
// Parse it is a local that lasts until ParseSource returns.
class FileSource : public xercesc::InputSource {
public:
    FileSource(zvcore::filesupport::RegularFileReader& file, const XMLCh* systemId) : file_(file)
    {
        setSystemId(systemId);
    }
    // The library takes ownership of the stream and deletes it, hence the plain new.
    xercesc::BinInputStream* makeStream() const override { return new FileStream(file_); }

private:
    zvcore::filesupport::RegularFileReader& file_;
};

} // namespace

namespace detail {

// The lock covers only the look into the pool. Building a reader is slow and happens after the
// lock is released, so other threads can take or return readers meanwhile.
std::unique_ptr<PooledXMLParser> TakeXMLParser()
{
    {
        ParserPool& pool = Pool();
        std::lock_guard lock(pool.mutex);
        if (!pool.idle.empty()) {
            std::unique_ptr<PooledXMLParser> kept = std::move(pool.idle.back());
            pool.idle.pop_back();
            return kept;
        }
    }
    auto made = std::make_unique<PooledXMLParser>();
    // The library's memory manager exists only between its initialisation and termination, which
    // is why callers check IsLoaded first.
    made->parser.reset(new xercesc::SAX2XMLReaderImpl(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr));
    ConfigureParser(*made->parser, made->security);
    return made;
}

void ReturnXMLParser(std::unique_ptr<PooledXMLParser> parser)
{
    if (!parser)
        return;
    // The handlers point at the adapter of one XMLReader, which may be gone before this reader is
    // used again.
    parser->parser->setContentHandler(nullptr);
    parser->parser->setErrorHandler(nullptr);
    parser->parser->setLexicalHandler(nullptr);
    parser->parser->setEntityResolver(nullptr);
    ParserPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    // Unload lowers the load count before it drops the idle readers. Testing the count under the
    // pool's lock means a reader is either added in time to be dropped there or not added at all.
    // One that is not added is deleted with the parameter.
    if (XMLLoader::IsLoaded() && pool.idle.size() < kMaxIdleParsers)
        pool.idle.push_back(std::move(parser));
}

void DropIdleXMLParsers()
{
    // Declared outside the locked block so that the readers are deleted after the lock is
    // released.
    std::vector<std::unique_ptr<PooledXMLParser>> dropped;
    {
        ParserPool& pool = Pool();
        std::lock_guard lock(pool.mutex);
        dropped.swap(pool.idle);
    }
}

} // namespace detail

struct XMLReader::Impl {
    // Recursive because a parse holds it throughout and a handler may call back into the same
    // XMLReader, for instance to ask for the line number. Calls from other threads wait until the
    // parse has finished.
    mutable std::recursive_mutex mutex;
    XMLDefaultHandler adapter{nullptr, nullptr};
    Failure failure = Failure::None;
    std::string failureText;

    // Always returns false, so that a failing path can record its reason and return in one
    // statement.
    bool Fail(Failure why, std::string text)
    {
        failure = why;
        failureText = std::move(text);
        return false;
    }
};

XMLReader::XMLReader() : impl_(std::make_unique<Impl>()) {}

// Only the address is kept: the handler must outlive every parse made with this reader.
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

// Called from another thread, this waits for a running parse to finish. Called from a handler
// during the parse, it takes effect with the next callback.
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
    Impl& d = *impl_;
    d.failure = Failure::None;
    d.failureText.clear();
    if (!XMLLoader::IsLoaded())
        return d.Fail(Failure::LibraryNotLoaded, "the XML library is not loaded");
    const zvcore::filesupport::File file(path);
    zvcore::filesupport::RegularFileReader input(file.NativePath());
    // Missing is kept apart from the other failures so that a caller can treat an absent file
    // differently from one that cannot be read.
    switch (input.GetStatus()) {
    case zvcore::filesupport::RegularFileReader::Status::Open: break;
    case zvcore::filesupport::RegularFileReader::Status::Missing: return d.Fail(Failure::FileMissing, input.Why());
    default: return d.Fail(Failure::FileUnreadable, input.Why());
    }
    if (input.Size() > kMaxFileBytes)
        return d.Fail(Failure::Refused, "it is larger than a file of ours may be");
    // The source is made by a function so that its construction happens inside ParseSource's try
    // block, where anything it throws becomes a recorded failure.
    return ParseSource([&] { return std::make_unique<FileSource>(input, path.c_str()); });
}

bool XMLReader::ParseBytes(const std::string& bytes, const zvcore::UTF16String& systemId)
{
    std::lock_guard lock(impl_->mutex);
    Impl& d = *impl_;
    d.failure = Failure::None;
    d.failureText.clear();
    if (!XMLLoader::IsLoaded())
        return d.Fail(Failure::LibraryNotLoaded, "the XML library is not loaded");
    if (bytes.size() > kMaxFileBytes)
        return d.Fail(Failure::Refused, "it is larger than a file of ours may be");
    return ParseSource([&] {
        // The library reads the caller's bytes in place, which is sound because the parse ends
        // before this call returns. The system id serves as the input's name in error reports.
        auto source = std::make_unique<xercesc::MemBufInputSource>(reinterpret_cast<const XMLByte*>(bytes.data()),
                                                                   bytes.size(), systemId.c_str());
        return source;
    });
}

template <typename MakeSource>
bool XMLReader::ParseSource(MakeSource makeSource)
{
    Impl& d = *impl_;
    try {
        // A reader that a handler or the input threw out of stays out of the pool: deleted with
        // this pointer.
        std::unique_ptr<detail::PooledXMLParser> pooled = detail::TakeXMLParser();
        xercesc::SAX2XMLReaderImpl* parser = pooled->parser.get();
        parser->setContentHandler(&d.adapter);
        parser->setErrorHandler(&d.adapter);
        // Only to refuse what no file of ours holds; the handlers above see none of it.
        parser->setLexicalHandler(&d.adapter);
        parser->setEntityResolver(&d.adapter);

        // Clears the adapter's locator on every way out, exceptions included. It is declared after
        // the pooled reader and so destroyed before it, which means the locator is forgotten
        // before a reader that threw is deleted.
        struct ParsingScope {
            XMLDefaultHandler& adapter;
            ~ParsingScope() { adapter.ParseEnded(); }
        } scope{d.adapter};
        d.adapter.ParseStarting();

        const auto source = makeSource();
        // Returning normally is what counts as success here. A fatal error that the error handler
        // merely notes does not by itself make the result false.
        parser->parse(*source);
        detail::ReturnXMLParser(std::move(pooled));
    } catch (const XMLParseRefused& refused) {
        // Needs its own clause: XMLParseRefused does not derive from std::exception, so it would
        // otherwise end up as Aborted and lose its reason.
        return d.Fail(Failure::Refused, refused.reason);
    } catch (const std::exception& e) {
        return d.Fail(Failure::Aborted, e.what());
    } catch (...) {
        // The library's exceptions, its parse exceptions and whatever a handler throws all end
        // the parse as failed.
        return d.Fail(Failure::Aborted, "the parse was abandoned");
    }
    return true;
}

XMLReader::Failure XMLReader::GetFailure() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->failure;
}

const std::string& XMLReader::GetFailureText() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->failureText;
}

// During a parse, asked from a handler, this is the locator's current line. Afterwards it is the
// last position the adapter recorded, or -1 if the parse saw nothing.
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

// With a null buffer only the decoded size is reported, so a caller can ask first and allocate
// then. For "TWFu", which decodes to three bytes, a null buffer gives length 3, a capacity of 3
// copies them, and a capacity of 2 copies nothing and gives 0. Text that cannot be decoded also
// gives 0.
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
    // The decoded bytes came from this manager and must go back to the same one.
    manager.deallocate(bytes);
}

} // namespace app
