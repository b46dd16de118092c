// The back end's side of the codec module: loading it once, on first use, and the forwarding
// functions the rest of the back end calls.

#include "CodecModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "hbe/MediaReader.h"
#include "hbe/VideoFrameContent.h"

#ifndef HBE_CODECS_MODULE
// Only a default: a build that defines the macro itself chooses another file name.
#define HBE_CODECS_MODULE "libhbe_codecs.so"
#endif

namespace hbe {

namespace codecs {

namespace {

// Outcome of the one load attempt: either the entry table, or null with the reason in the text.
struct Loaded {
    const Entries* entries = nullptr;
    std::string why;
};

// The module lies beside the library this code is part of.
std::string ModulePath()
{
    // Asking for the address of this very function makes dladdr name the library that contains it.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code error;
    // The reported name may be relative, and is then resolved against the current directory. An
    // error yields an empty path, which Load reports as an unknown folder.
    const std::filesystem::path own = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::string() : (own.parent_path() / HBE_CODECS_MODULE).string();
}

Loaded Load()
{
    Loaded loaded;
    const std::string path = ModulePath();
    if (path.empty()) {
        loaded.why = "the back end's own folder is not known";
        return loaded;
    }
    // Never closed: readers and writers made by the module may live until the process ends.
    ::dlerror();
    // RTLD_NOW makes unresolved symbols fail here, where the reason can be reported, instead of at
    // a later call. RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded
    // afterwards.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        loaded.why = error ? error : path + " could not be loaded";
        return loaded;
    }
    using EntryPoint = const Entries* (*)();
    // The lookup is by exact name, so the module has to export its function unmangled under this
    // one.
    const auto entryPoint = reinterpret_cast<EntryPoint>(::dlsym(module, "hbe_codec_module_entries"));
    const Entries* entries = entryPoint ? entryPoint() : nullptr;
    // Calls go through the pointers in this table, so a module built for another version is
    // refused before one of them is used.
    if (!entries || entries->version != kEntriesVersion) {
        loaded.why = path + " is not a codec module of this back end";
        return loaded;
    }
    loaded.entries = entries;
    return loaded;
}

std::string Unavailable(const std::string& why)
{
    return "the container and codec libraries could not be loaded (" + why + ")";
}

} // namespace

// The static is initialised once, even with several threads arriving together. A failure is kept
// too: later calls return null with the same reason and do not try again. The reason is written
// only on failure, and may be left out by passing null.
const Entries* LoadedEntries(std::string* why)
{
    static const Loaded loaded = Load();
    if (!loaded.entries && why)
        *why = loaded.why;
    return loaded.entries;
}

} // namespace codecs

boost::intrusive_ptr<MediaReader> OpenContainerReader(const std::string& path, int audioStream, OpenOutcome& outcome)
{
    std::string why;
    if (const codecs::Entries* entries = codecs::LoadedEntries(&why))
        return entries->openContainerReader(path, audioStream, outcome);
    outcome.failure = OpenFailure::kNoDecoder;
    outcome.errorText = zvcore::UTF8to16("Compressed audio and video files cannot be read here: " + codecs::Unavailable(why) + ".");
    return nullptr;
}

// Without the module the descriptor is closed here, so the caller must not close it again after
// that failure.
boost::intrusive_ptr<MediaReader> OpenContainerReader(int fd, const struct stat& st, const std::string& path,
                                                      OpenOutcome& outcome)
{
    std::string why;
    if (const codecs::Entries* entries = codecs::LoadedEntries(&why))
        return entries->openContainerReaderOn(fd, st, path, outcome);
    ::close(fd);
    outcome.failure = OpenFailure::kNoDecoder;
    outcome.errorText = zvcore::UTF8to16("Compressed audio and video files cannot be read here: " + codecs::Unavailable(why) + ".");
    return nullptr;
}

// The text is handed over only when no reader came back; the kind of failure in the outcome is not
// passed on.
boost::intrusive_ptr<MediaReader> MediaReader::OpenContainerFile(const std::string& path,
                                                                 zvcore::UTF16String* errorText)
{
    OpenOutcome outcome;
    auto reader = OpenContainerReader(path, -1, outcome);
    if (!reader && errorText)
        *errorText = outcome.errorText;
    return reader;
}

namespace detail {

// A module that could not be loaded is reported as a refusal too, so callers get a reason for
// either case.
std::string M4aRefusal(int channels, int rate, int bitRateKbps)
{
    std::string why;
    if (const codecs::Entries* entries = codecs::LoadedEntries(&why))
        return entries->m4aRefusal(channels, rate, bitRateKbps);
    return "M4A files cannot be written here: " + codecs::Unavailable(why) + ".";
}

bool WriteM4aFile(const std::string& path, int channels, int rate, int64_t length, int bitRateKbps,
                  const M4aTags& tags, const PlanarSource& source, const std::function<bool(int64_t done)>& keepGoing,
                  std::string& error)
{
    if (const codecs::Entries* entries = codecs::LoadedEntries(&error))
        return entries->writeM4aFile(path, channels, rate, length, bitRateKbps, tags, source, keepGoing, error);
    // The parameter first receives the bare loading reason; the full sentence is built from it
    // before the assignment replaces it.
    error = "M4A files cannot be written here: " + codecs::Unavailable(error) + ".";
    return false;
}

} // namespace detail

bool EncodePng(const zvmediatypes::VideoFrameHeader& header, const char* pixels, std::vector<uint8_t>& png,
               std::string& error)
{
    // Uses the error text in the same two steps as WriteM4aFile; png is left untouched when the
    // module is unavailable.
    if (const codecs::Entries* entries = codecs::LoadedEntries(&error))
        return entries->encodePng(header, pixels, png, error);
    error = "PNG files cannot be written here: " + codecs::Unavailable(error) + ".";
    return false;
}

} // namespace hbe
