/*
 * Copies one regular file to another path in blocks on behalf of an asynchronous operation.
 * Process checks both paths, opens the source, writes into the temporary file of a SafeSave, and
 * calls Commit only after the last byte is written and the descriptor has closed without error.
 * Failures leave through Fail as an AsyncOperationException, while a cancel simply returns before
 * Commit.
 */
#include "hbe/CopyFileOnDiskOperation.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hbe/AsyncOperationException.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"

namespace hbe {

namespace {

[[noreturn]] void Fail(const std::string& text)
{
    throw AsyncOperationException(AsyncOperationError(-1, zvcore::UTF8to16(text)));
}

// Closes the descriptor when the copy ends, however it ends.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

CopyFileOnDiskOperation::CopyFileOnDiskOperation(const zvcore::UTF16String& progressDescription,
                                                 const zvcore::UTF16String& generalDescription,
                                                 const zvcore::filesupport::File& source,
                                                 const zvcore::filesupport::File& destination)
    : AsyncOperation(progressDescription, generalDescription), source_(source), destination_(destination)
{
}

CopyFileOnDiskOperation::~CopyFileOnDiskOperation() = default;

void CopyFileOnDiskOperation::Process()
{
    constexpr size_t kBlock = size_t(1) << 20;
    const std::string& from = source_.NativePath();
    if (from.empty() || destination_.IsEmpty())
        Fail("No file was given to copy.");
    if (from == destination_.NativePath())
        Fail("The file \"" + from + "\" cannot be copied onto itself.");
    Descriptor in;
    in.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The order matters: fstat runs only on an open descriptor, and st_mode is read only once
    // fstat has filled it. Directories, pipes and devices are refused here.
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        Fail("The file \"" + from + "\" cannot be read.");
    zvcore::filesupport::SafeSave save{destination_};
    // Declared after the save, so on any early exit this descriptor closes before the save is
    // destroyed.
    Descriptor out;
    try {
        // Without O_CREAT the open succeeds only if the save's temporary file already exists.
        out.fd = ::open(save.GetTempFile().NativePath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } catch (const zvcore::filesupport::file_exception& e) {
        Fail(e.what());
    }
    if (out.fd < 0)
        Fail("The file \"" + destination_.NativePath() + "\" cannot be created.");
    std::vector<char> buffer(kBlock);
    const int64_t total = int64_t(st.st_size);
    int64_t done = 0;
    for (;;) {
        // The partial copy goes with the save when the cancel ends the run here.
        if (IsCancelRequested())
            return;
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("Reading the file \"" + from + "\" failed: " + std::strerror(errno) + ".");
        if (n == 0)
            break;
        // A write may take fewer bytes than asked, so the rest of the block is offered again from
        // where it stopped. A result of zero counts as failure, which keeps the loop from
        // spinning.
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out.fd, buffer.data() + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                Fail("Writing the file \"" + destination_.NativePath() + "\" failed (is the disk full?).");
            written += w;
        }
        done += n;
        // An empty source skips the division. A source that grows during the copy is held at 100:
        // with 2.5 MiB and full reads the steps are 40, 80, 100.
        if (total > 0)
            SetProgress(float(100.0 * double(std::min(done, total)) / double(total)));
    }
    // Closed by hand because the destructor ignores the result, and a late write error may show up
    // only here. Setting fd to -1 on both paths prevents a second close.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        Fail("Writing the file \"" + destination_.NativePath() + "\" failed (is the disk full?).");
    }
    out.fd = -1;
    try {
        save.Commit();
    } catch (const zvcore::filesupport::file_exception& e) {
        Fail(e.what());
    }
}

} // namespace hbe
