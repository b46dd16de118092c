#include "zvcore/filesupport/SafeSave.h"

#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "zvcore/filesupport/FileExceptions.h"

namespace zvcore::filesupport {

namespace fs = std::filesystem;

namespace {
// A temporary file is named "." + the target's name + this marker + 16 lower-case hex digits.
constexpr std::string_view kTempMarker = ".~hvsave";
constexpr size_t kTempSuffixDigits = 16;

bool IsTempFileName(std::string_view name)
{
    if (name.size() < 1 + 1 + kTempMarker.size() + kTempSuffixDigits || name.front() != '.')
        return false;
    const std::string_view digits = name.substr(name.size() - kTempSuffixDigits);
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    const std::string_view rest = name.substr(0, name.size() - kTempSuffixDigits);
    return rest.size() > 1 + kTempMarker.size() && rest.ends_with(kTempMarker);
}

// Removes from the open folder the temporary files of the pattern (of one target's name when
// `prefix` is not empty) that no save holds: a save locks its file while it lives, and a killed
// one's lock went with its process. A file is removed only while it is locked here and still the
// one at its name.
int RemoveUnheld(DIR* dir, std::string_view prefix)
{
    int removed = 0;
    const int dfd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!IsTempFileName(name) ||
            (!prefix.empty() && (name.size() != prefix.size() + kTempSuffixDigits || !name.starts_with(prefix))))
            continue;
        struct stat st;
        // Only a regular file of the pattern, never what a link points to.
        if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const int fd = ::openat(dfd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened, now;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::fstatat(dfd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && opened.st_dev == now.st_dev &&
            opened.st_ino == now.st_ino && ::unlinkat(dfd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace

struct SafeSave::Impl {
    File target;
    File destination; // the target, or the file a symbolic link target points to
    File temp;
    bool hasTemp = false;
    bool committed = false;
    // Open on the temporary file and locked for as long as the save lives: leftover sweeps in
    // this or any other process leave a locked file alone.
    int lockFd = -1;

    void Unlock() noexcept
    {
        if (lockFd >= 0)
            ::close(lockFd);
        lockFd = -1;
    }
    void RemoveTemp() noexcept
    {
        if (hasTemp)
            ::unlink(temp.NativePath().c_str());
        hasTemp = false;
        Unlock();
    }
};

SafeSave::SafeSave(const File& target) : impl_(std::make_unique<Impl>())
{
    impl_->target = target;
}

SafeSave::~SafeSave() { impl_->RemoveTemp(); }

const File& SafeSave::GetTarget() const { return impl_->target; }

bool SafeSave::IsCommitted() const { return impl_->committed; }

namespace {

/// Saving through a symbolic link replaces the file it points to, not the link.
File ResolveLinks(const File& target)
{
    struct stat st;
    if (::lstat(target.NativePath().c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    std::error_code ec;
    fs::path real = fs::weakly_canonical(target.NativePath(), ec);
    if (ec || real.empty())
        return target;
    return File(UTF8to16(real.string()));
}

} // namespace

const File& SafeSave::GetTempFile()
{
    Impl& d = *impl_;
    if (d.hasTemp)
        return d.temp;
    if (d.committed)
        throw file_exception(d.target, u"@0 has been saved already.");
    if (d.target.IsEmpty())
        throw file_exception(d.target, u"No file was given to save.");

    d.destination = ResolveLinks(d.target);
    Dir folder = d.destination.Parent();
    struct stat targetStat;
    bool targetExists = ::stat(d.destination.NativePath().c_str(), &targetStat) == 0;
    if (targetExists && S_ISDIR(targetStat.st_mode))
        throw file_exception(d.target, u"@0 is a folder.");
    // A pipe, a device or a socket is never replaced by a file.
    if (targetExists && !S_ISREG(targetStat.st_mode))
        throw file_exception(d.target, u"@0 is not a regular file.");

    const std::string base = "." + UTF16to8(d.destination.GetName()) + std::string(kTempMarker);
    // What earlier saves of this target left when they were killed goes first: on a full disk its
    // room may be what this save needs.
    if (DIR* dir = ::opendir(folder.NativePath().c_str())) {
        RemoveUnheld(dir, base);
        ::closedir(dir);
    }
    std::random_device rd;
    std::mt19937_64 gen(rd());
    int cause = 0;
    for (int attempt = 0; attempt < 32; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(gen()));
        File candidate(folder, UTF8to16(base + suffix));
        // A replacement is private until it takes the old file's place; it then carries the old
        // file's permissions, or the usual ones for a new file.
        int fd = ::open(candidate.NativePath().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                        targetExists ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            cause = errno;
            break;
        }
        // A sweep may have taken the new file for a leftover between its making and this lock;
        // then it is gone from the folder and another name is tried.
        struct stat st;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        if (targetExists)
            ::fchmod(fd, targetStat.st_mode & 07777);
        d.temp = candidate;
        d.hasTemp = true;
        d.lockFd = fd;
        return d.temp;
    }
    throw file_exception(d.target, cause ? u"No temporary file could be made beside @0: " +
                                               UTF8to16(std::strerror(cause)) + u"."
                                         : UTF16String(u"No temporary file could be made beside @0."));
}

void SafeSave::Commit()
{
    Impl& d = *impl_;
    if (d.committed)
        throw file_exception(d.target, u"@0 has been saved already.");
    if (!d.hasTemp)
        throw file_exception(d.target, u"Nothing was written for @0.");

    int fd = ::open(d.temp.NativePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        d.RemoveTemp();
        throw file_exception(d.target, u"The new content of @0 is gone.");
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        d.RemoveTemp();
        throw file_exception(d.target, u"The new content of @0 could not be written to the disk.");
    }
    if (::rename(d.temp.NativePath().c_str(), d.destination.NativePath().c_str()) != 0) {
        d.RemoveTemp();
        throw file_exception(d.target, u"@0 could not be replaced.");
    }
    d.hasTemp = false;
    d.committed = true;
    d.Unlock();

    // The rename itself is durable only once the folder is flushed; failing that is not an error
    // of the save (the new content is complete either way).
    int dirFd = ::open(d.destination.Parent().NativePath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void SafeSave::Abandon() { impl_->RemoveTemp(); }

int SafeSave::RemoveLeftovers(const Dir& folder)
{
    if (folder.IsEmpty())
        return 0;
    DIR* dir = ::opendir(folder.NativePath().c_str());
    if (!dir)
        return 0;
    const int removed = RemoveUnheld(dir, {});
    ::closedir(dir);
    return removed;
}

} // namespace zvcore::filesupport
