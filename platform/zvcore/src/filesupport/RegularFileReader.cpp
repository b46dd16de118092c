/*
 * Opens a path for reading only if it is a regular file, and records why when it is not. The
 * constructor does all the checking and leaves either an open descriptor or a status and an error
 * number, from which Why builds its text. Read and ReadAll work on that descriptor until the
 * destructor closes it or Release hands it over.
 */
#include "zvcore/filesupport/RegularFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvcore::filesupport {

RegularFileReader::RegularFileReader(const std::string& nativePath, bool followLinks)
{
    if (nativePath.empty()) {
        error_ = ENOENT;
        return;
    }
    // Look first, so that nothing special is even opened (opening some devices acts on them).
    struct stat st;
    const int looked = followLinks ? ::stat(nativePath.c_str(), &st) : ::lstat(nativePath.c_str(), &st);
    if (looked != 0) {
        error_ = errno;
        // ENOTDIR means that something above the name is not a folder, so the file cannot exist
        // either.
        status_ = (error_ == ENOENT || error_ == ENOTDIR) ? Status::Missing : Status::Unreadable;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        status_ = Status::NotRegular;
        return;
    }
    // The name may have been replaced since: open without waiting and look again at what opened.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                                  (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        error_ = errno;
        // With O_NOFOLLOW, a symbolic link put at the name since the first look makes open fail
        // with ELOOP.
        status_ = error_ == ENOENT ? Status::Missing : error_ == ELOOP ? Status::NotRegular : Status::Unreadable;
        return;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = EINVAL;
        status_ = Status::NotRegular;
        ::close(fd);
        return;
    }
    // O_NONBLOCK was wanted for the open alone; it is cleared so that later reads, also by whoever
    // takes the descriptor from Release, work in the ordinary way.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    status_ = Status::Open;
    size_ = static_cast<uint64_t>(st.st_size);
}

RegularFileReader::~RegularFileReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RegularFileReader::Why() const
{
    switch (status_) {
    case Status::Open: return {};
    case Status::Missing: return "there is no such file";
    case Status::NotRegular: return error_ == EISDIR ? "it is a folder" : "it is not a regular file";
    case Status::Unreadable: break;
    }
    return std::strerror(error_);
}

long long RegularFileReader::Read(void* buffer, size_t count)
{
    if (fd_ < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, count);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

// True only if the whole file fitted into the limit. After false, bytes keeps what was read before
// the error or up to the limit.
bool RegularFileReader::ReadAll(std::string& bytes, size_t limit)
{
    bytes.clear();
    if (fd_ < 0)
        return false;
    // The size only saves reallocations; the loop reads until the end, so a file that has grown or
    // shrunk since is still handled.
    if (size_ <= limit)
        bytes.reserve(static_cast<size_t>(size_));
    char block[1 << 16];
    for (;;) {
        const size_t room = limit - bytes.size();
        // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
        const long long n = Read(block, room < sizeof block ? room + 1 : sizeof block);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // With a limit of 10, a file of 11 bytes returns 11 here and is cut to 10; one of 10 bytes
        // is appended whole, and the next read, asking for 1 byte, returns 0.
        if (static_cast<size_t>(n) > room) {
            bytes.append(block, room);
            return false;
        }
        bytes.append(block, static_cast<size_t>(n));
    }
}

// The caller must close the returned descriptor, as the destructor no longer does; Read fails from
// here on.
int RegularFileReader::Release()
{
    const int fd = fd_;
    fd_ = -1;
    status_ = Status::Missing;
    return fd;
}

} // namespace zvcore::filesupport
