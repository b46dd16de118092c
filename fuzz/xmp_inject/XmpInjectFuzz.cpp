// Whatever the bytes of the file, writing metadata into it fails and leaves the file as it was, or
// leaves a WAV file whose chunks lie within it, with one broadcast-wave and one XMP chunk; either
// way no other file is left in its folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/PlioxHost.h"
#include "hbe/XmpMetadata.h"

namespace {

// The folder is made on the first call and shared by all inputs of the process, so each input
// overwrites the same take.wav.
std::string Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "hv-xmp-inject-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        // std::atexit takes a plain function, so the handler can capture nothing; a static lets it
        // name the path. Being constructed before the handler is registered, the string is still
        // alive when the handler runs.
        static std::string removed = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return pattern;
    }();
    return folder;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The lowest byte comes first: 24 08 00 00 gives 0x824, or 2084. The cast to uint8_t keeps a byte
// above 0x7F from spreading its sign over the higher bits. The caller makes sure that four bytes
// follow `at`.
uint32_t Le32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(s[at + i])) << (8 * i);
    return v;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/take.wav";
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        // The inner block closes the stream, so the bytes are on file before the operation opens
        // it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), std::streamsize(input.size()));
        Check(bool(out));
    }
    boost::intrusive_ptr<hbe::XmpMetadata> xmp(new hbe::XmpMetadata);
    Check(xmp->SetAudioTitle(u"Take"));
    xmp->SetBwfTimeOffset(4800);
    const auto wave = hbe::PlioxHost::GetXmpHandlerIdForPlugin(
        hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)));
    boost::intrusive_ptr<hbe::InjectXmpOperation> op(new hbe::InjectXmpOperation(u"p", u"d", zvcore::UTF8to16(path), xmp, wave));
    op->ProcessStart(true);

    const std::string after = Read(path);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder()))
        ++files;
    // Counted before the status is looked at, so a temporary file left behind aborts after a
    // success and a failure alike.
    Check(files == 1);
    if (op->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        Check(after == input);
        return 0;
    }
    if (after.compare(0, 4, "RIFF") != 0)
        return 0; // a big-endian file, written again by the sound-file library
    // The RIFF size leaves out its own first 8 bytes, so a file of 100 bytes stores 92. The sum is
    // 64-bit and cannot wrap.
    Check(after.size() >= 12 && Le32(after, 4) + 8ull == after.size());
    int bext = 0, packets = 0;
    for (size_t at = 12; at < after.size();) {
        Check(after.size() - at >= 8);
        const uint64_t chunk = Le32(after, at + 4);
        // A chunk of odd length is followed by a pad byte: 5 bytes of data take 8 + 5 + 1 = 14.
        // The check above makes the subtraction of 8 valid, and this one keeps `at` from passing
        // the end.
        Check(after.size() - at - 8 >= chunk + (chunk & 1));
        bext += after.compare(at, 4, "bext") == 0;
        packets += after.compare(at, 4, "_PMX") == 0;
        at += 8 + chunk + (chunk & 1);
    }
    Check(bext == 1 && packets == 1);
    return 0;
}
