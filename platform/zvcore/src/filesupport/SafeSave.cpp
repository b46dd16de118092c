#include "zvcore/filesupport/SafeSave.h"

#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string_view>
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
} // namespace

struct SafeSave::Impl {
    File target;
    File destination; // the target, or the file a symbolic link target points to
    File temp;
    bool hasTemp = false;
    bool committed = false;

    void RemoveTemp() noexcept
    {
        if (hasTemp)
            ::unlink(temp.NativePath().c_str());
        hasTemp = false;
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

    std::random_device rd;
    std::mt19937_64 gen(rd());
    const std::string base = "." + UTF16to8(d.destination.GetName()) + std::string(kTempMarker);
    for (int attempt = 0; attempt < 32; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(gen()));
        File candidate(folder, UTF8to16(base + suffix));
        // A replacement is private until it takes the old file's place; it then carries the old
        // file's permissions, or the usual ones for a new file.
        int fd = ::open(candidate.NativePath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        targetExists ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        if (targetExists)
            ::fchmod(fd, targetStat.st_mode & 07777);
        ::close(fd);
        d.temp = candidate;
        d.hasTemp = true;
        return d.temp;
    }
    throw file_exception(d.target, u"No temporary file could be made beside @0.");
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
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempFileName(entry->d_name))
            continue;
        struct stat st;
        // Only a regular file of the pattern, never what a link points to.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace zvcore::filesupport
