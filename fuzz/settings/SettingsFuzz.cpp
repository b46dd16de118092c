// Whatever the input, reading a settings file either fails cleanly or gives a tree that writes a
// file which reads back and writes again to the same bytes. An input a full disk leaves no room for
// is skipped instead.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

/// Whether a write of the scratch folder failed because of the disk: full, over quota, or beyond the
/// file-size limit the run was given. That says nothing of the reader.
bool IsTheDiskFull(const std::string& folder, const std::string& why)
{
    for (int error : {ENOSPC, EDQUOT, EFBIG})
        if (why.find(std::strerror(error)) != std::string::npos)
            return true;
    struct statvfs disk {};
    constexpr unsigned long long kRoom = 16ull << 20;
    return ::statvfs(folder.c_str(), &disk) == 0 &&
           static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kRoom;
}

/// An input the full disk leaves unchecked: said once, and the run goes on without an abort or an
/// exit the fuzzing engine would take for a failure of the target.
int SkipOnAFullDisk(const std::string& folder, const std::string& why)
{
    static bool said = false;
    if (!said) {
        said = true;
        std::fprintf(stderr, "settings fuzz: the disk of %s is full (%s); inputs are not checked while it is\n",
                     folder.c_str(), why.c_str());
    }
    return 0;
}

/// Writes the input whole; false, with the system's reason, when the disk refuses it.
bool WriteWhole(const std::string& path, const uint8_t* data, size_t size, std::string& why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    if (!ok)
        why = std::strerror(errno);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    return ok;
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
    std::string why;
    if (!WriteWhole(zvcore::UTF16to8(in), data, size, why))
        return SkipOnAFullDisk(scratch.folder, why);
    app::Serializer settings(1);
    uint32_t version = 0;
    if (!settings.ReadFile(in, version))
        return 0;

    const zvcore::UTF16String first = scratch.Path("/out1.xml");
    if (!settings.WriteFile(first)) {
        if (IsTheDiskFull(scratch.folder, settings.GetWriteFailureText()))
            return SkipOnAFullDisk(scratch.folder, settings.GetWriteFailureText());
        std::abort();
    }
    app::Serializer again(1);
    if (!again.ReadFile(first, version) || version != 1)
        std::abort();
    const zvcore::UTF16String second = scratch.Path("/out2.xml");
    if (!again.WriteFile(second)) {
        if (IsTheDiskFull(scratch.folder, again.GetWriteFailureText()))
            return SkipOnAFullDisk(scratch.folder, again.GetWriteFailureText());
        std::abort();
    }
    if (Slurp(first) != Slurp(second))
        std::abort();
    return 0;
}
