/*
 * Mounts a memory file system of a set size over a folder and takes up its room on demand, so that
 * later writes run out of space. A failed mount does not throw: it leaves the object marked
 * unmounted with the reason as text. Both fills write one file under that folder, so callers make
 * sure of the mount first.
 */
#include "SmallTmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace hvtest {

SmallTmpfs::SmallTmpfs(std::filesystem::path where, size_t bytes) : where_(std::move(where))
{
    std::error_code ec;
    std::filesystem::create_directories(where_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        mounted_ = true;
    else
        why_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs()
{
    if (mounted_)
        ::umount2(where_.c_str(), MNT_DETACH);
}

void SmallTmpfs::Fill() const
{
    const int fd = ::open((where_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::vector<char> block(64 * 1024, 'x');
    // A size that no longer fits whole is halved, from 65536 down to 1, so the last free bytes go
    // too.
    for (size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == ssize_t(size)) {
        }
    ::close(fd);
}

void SmallTmpfs::FillLeaving(size_t left) const
{
    const int fd = ::open((where_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::vector<char> block(4096, 'x');
    // With 12288 bytes free and 5000 to leave, two blocks go in and 4096 stay free.
    for (struct statvfs st {}; ::fstatvfs(fd, &st) == 0 && uint64_t(st.f_bavail) * st.f_frsize > left;)
        if (::write(fd, block.data(), block.size()) != ssize_t(block.size()))
            break;
    ::close(fd);
}

} // namespace hvtest
