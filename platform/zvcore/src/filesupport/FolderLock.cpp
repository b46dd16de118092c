#include "zvcore/filesupport/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zvcore/filesupport/File.h"

namespace zvcore::filesupport {

FolderLock::FolderLock(const Dir& folder, const UTF16String& lockFileName)
{
    if (folder.IsEmpty() || !folder.Exists()) {
        why_ = "the folder does not exist";
        return;
    }
    const File lockFile(folder, lockFileName);
    // Never through a link: the lock file is ours, in the folder itself.
    const int fd = ::open(lockFile.NativePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        why_ = std::string("its lock file cannot be opened: ") + std::strerror(errno);
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why_ = "its lock file is not a regular file";
        return;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        heldElsewhere_ = errno == EWOULDBLOCK;
        why_ = heldElsewhere_ ? "another process is using it" : std::string("it cannot be locked: ") + std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FolderLock::~FolderLock()
{
    // Closing the file releases the lock; the file stays for the next holder.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace zvcore::filesupport
