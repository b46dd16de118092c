#pragma once
// Reading a named file that comes from outside (settings, locale and dictionary files, signed
// folders, property lists, policy values). Whatever sits at the name, opening it never blocks and
// only a regular file is read: a FIFO, a device, a socket or a folder is refused before anything
// waits on it or streams endlessly from it.
//
//     RegularFileReader in(path);
//     if (!in.IsOpen()) return Report(in.Why());
//     std::string bytes;
//     if (!in.ReadAll(bytes, kLimit)) ...

#include <cstddef>
#include <cstdint>
#include <string>

namespace zvcore::filesupport {

class RegularFileReader {
public:
    enum class Status {
        Open,        ///< a regular file, open for reading
        Missing,     ///< nothing at the name (or a folder on the way is missing)
        NotRegular,  ///< a folder, FIFO, device or socket (or, when links are not followed, a link)
        Unreadable,  ///< there, but it could not be opened (permissions, too many open files, ...)
    };

    /// Opens `nativePath` (UTF-8) for reading. With `followLinks` false a symbolic link as the
    /// last component is refused as NotRegular.
    explicit RegularFileReader(const std::string& nativePath, bool followLinks = true);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    Status GetStatus() const { return status_; }
    bool IsOpen() const { return status_ == Status::Open; }
    /// Why the file is not open, in a few words ("there is no such file", "it is a folder", "it is
    /// not a regular file", or the system's message); empty when it is open.
    std::string Why() const;
    /// The size when it was opened.
    uint64_t Size() const { return size_; }
    /// The system's error number behind a failed open (EACCES, EISDIR, ...); 0 when it is open.
    int ErrorNumber() const { return status_ == Status::Open ? 0 : error_; }

    /// Reads up to `count` bytes: the number read, 0 at the end, -1 on a read error.
    long long Read(void* buffer, size_t count);
    /// Reads the rest of the file into `bytes`. False on a read error or when it holds more than
    /// `limit` bytes (then `bytes` holds what was read up to the limit).
    bool ReadAll(std::string& bytes, size_t limit);
    /// The open descriptor (-1 when not open); it stays owned by this object.
    int Descriptor() const { return fd_; }
    /// Hands the descriptor to the caller, who closes it; the reader is then closed.
    int Release();

private:
    int fd_ = -1;
    Status status_ = Status::Missing;
    int error_ = 0;
    uint64_t size_ = 0;
};

} // namespace zvcore::filesupport
