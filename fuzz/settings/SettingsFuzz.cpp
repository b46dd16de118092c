// Whatever the input, reading a settings file either fails cleanly or gives a tree that writes a
// file which reads back and writes again to the same bytes. A full disk ends the run instead.
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Preferences/Serializer.h"
#include "Preferences/XMLLoader.h"
#include "zvcore/UTF16String.h"

namespace {

struct Scratch {
    std::string folder;
    Scratch()
    {
        if (!app::XMLLoader::Load())
            std::abort();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/hv-fuzz-settings-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
    }
    ~Scratch()
    {
        for (const char* name : {"/in.xml", "/out1.xml", "/out2.xml"})
            std::remove((folder + name).c_str());
        ::rmdir(folder.c_str());
    }
    zvcore::UTF16String Path(const char* name) const { return zvcore::UTF8to16(folder + name); }
};

/// A write that failed because the disk holding the scratch folder is full (or nearly) ends the
/// run: it says nothing of the reader, and every later input would fail the same way.
void StopIfTheDiskIsFull(const std::string& folder)
{
    struct statvfs disk {};
    constexpr unsigned long long kRoom = 16ull << 20;
    if (::statvfs(folder.c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kRoom) {
        std::fprintf(stderr, "settings fuzz: the disk of %s is full; stopping\n", folder.c_str());
        std::exit(0);
    }
}

std::string Slurp(const zvcore::UTF16String& path)
{
    std::ifstream in(zvcore::UTF16to8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    const zvcore::UTF16String in = scratch.Path("/in.xml");
    {
        std::ofstream out(zvcore::UTF16to8(in), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush())
            StopIfTheDiskIsFull(scratch.folder);
    }
    app::Serializer settings(1);
    uint32_t version = 0;
    if (!settings.ReadFile(in, version))
        return 0;

    const zvcore::UTF16String first = scratch.Path("/out1.xml");
    if (!settings.WriteFile(first)) {
        StopIfTheDiskIsFull(scratch.folder);
        std::abort();
    }
    app::Serializer again(1);
    if (!again.ReadFile(first, version) || version != 1)
        std::abort();
    const zvcore::UTF16String second = scratch.Path("/out2.xml");
    if (!again.WriteFile(second)) {
        StopIfTheDiskIsFull(scratch.folder);
        std::abort();
    }
    if (Slurp(first) != Slurp(second))
        std::abort();
    return 0;
}
