#include "hbe/FileUtils.h"

#include <mutex>
#include <set>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zvcore/filesupport/File.h"

namespace hbe::fileutils {

namespace {

bool DeleteNative(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

} // namespace

bool DeleteAFile(const zvcore::filesupport::File& file) { return DeleteNative(file.NativePath()); }
bool DeleteAFile(const zvcore::UTF16String& path) { return DeleteNative(zvcore::UTF16to8(path)); }

struct UniqueFileCreator::Impl {
    std::mutex mutex;
    std::set<std::string> given;
};

UniqueFileCreator::UniqueFileCreator() : impl_(std::make_unique<Impl>()) {}
UniqueFileCreator::~UniqueFileCreator() = default;

UniqueFileCreator::UniqueFileCreator(const UniqueFileCreator& other) : impl_(std::make_unique<Impl>())
{
    std::lock_guard lock(other.impl_->mutex);
    impl_->given = other.impl_->given;
}

UniqueFileCreator& UniqueFileCreator::operator=(const UniqueFileCreator& other)
{
    if (this == &other)
        return *this;
    std::scoped_lock lock(impl_->mutex, other.impl_->mutex);
    impl_->given = other.impl_->given;
    return *this;
}

struct FileClaim::Lock {
    explicit Lock(int descriptor) : fd(descriptor) {}
    ~Lock() { Release(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void Release()
    {
        std::lock_guard guard(mutex);
        if (fd >= 0)
            ::close(fd); // closing the last descriptor lets the lock go
        fd = -1;
    }
    std::mutex mutex;
    int fd;
};

bool FileClaim::Remove() const
{
    struct stat st {};
    const bool ours = !path_.empty() && ::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
                      uint64_t(st.st_dev) == device_ && uint64_t(st.st_ino) == inode_;
    // Unlinked while still locked: no other run can take the name over in between.
    const bool removed = ours && ::unlink(path_.c_str()) == 0;
    Release();
    return removed;
}

void FileClaim::Release() const
{
    if (lock_)
        lock_->Release();
}

namespace {

// The name itself, then its title followed by "_2", "_3" ... and its extension.
zvcore::filesupport::File Variant(const zvcore::filesupport::File& original, int n)
{
    if (n == 1)
        return original;
    return zvcore::filesupport::File(original.Parent(), original.GetTitle() + u"_" + zvcore::UTF8to16(std::to_string(n)) +
                                                            original.GetExtension(true));
}

enum class Take { kFree, kTaken, kUnclaimable };

struct Claimed {
    int fd = -1;
    uint64_t device = 0, inode = 0;
    bool tookOver = false;
};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// An empty regular file at the path whose lock nobody holds: the claim of a run that ended
// without writing the name. Taken over locked; the path must still name it once the lock is ours.
Take TakeOverAbandoned(const std::string& path, Claimed& claimed)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return Take::kTaken;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Take::kTaken;
    }
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino || now.st_size != 0) {
        ::close(fd);
        return Take::kTaken;
    }
    claimed = {fd, uint64_t(st.st_dev), uint64_t(st.st_ino), true};
    return Take::kFree;
}

// Makes the name exclusively, already locked: of several processes asking at once exactly one
// gets it, and no other ever sees it unlocked while its maker lives. The file is made unnamed
// and locked, then linked under the name; where the file system cannot make unnamed files, it is
// made under the name and locked at once.
Take ClaimName(const std::string& path, Claimed& claimed)
{
    int fd = ::open(FolderOf(path).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
    bool named = false;
    if (fd >= 0) {
        ::flock(fd, LOCK_EX | LOCK_NB);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            named = true;
        } else {
            const int error = errno;
            ::close(fd);
            fd = -1;
            if (error == EEXIST)
                return TakeOverAbandoned(path, claimed);
        }
    }
    if (!named) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            struct stat st {};
            if (errno == EEXIST || ::lstat(path.c_str(), &st) == 0)
                return TakeOverAbandoned(path, claimed);
            return Take::kUnclaimable;
        }
        ::flock(fd, LOCK_EX | LOCK_NB);
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    claimed = {fd, known ? uint64_t(st.st_dev) : 0, known ? uint64_t(st.st_ino) : 0, false};
    return Take::kFree;
}

} // namespace

bool UniqueFileCreator::GetUnique(zvcore::filesupport::File& file, bool avoidExisting)
{
    FileClaim claim;
    return GetUnique(file, avoidExisting, claim);
}

bool UniqueFileCreator::GetUnique(zvcore::filesupport::File& file, bool avoidExisting, FileClaim& claim)
{
    // Far beyond any run's files; a bound all the same.
    constexpr int kMaxTries = 100000;
    claim = FileClaim();
    if (file.IsEmpty())
        return false;
    std::lock_guard lock(impl_->mutex);
    const zvcore::filesupport::File original = file;
    for (int n = 1; n <= kMaxTries; ++n) {
        const zvcore::filesupport::File candidate = Variant(original, n);
        const std::string path = candidate.NativePath();
        if (impl_->given.count(path))
            continue;
        if (avoidExisting) {
            Claimed claimed;
            const Take take = ClaimName(path, claimed);
            if (take == Take::kTaken)
                continue;
            if (take == Take::kFree) {
                claim.path_ = path;
                claim.device_ = claimed.device;
                claim.inode_ = claimed.inode;
                claim.tookOver_ = claimed.tookOver;
                claim.lock_ = std::make_shared<FileClaim::Lock>(claimed.fd);
            }
        }
        impl_->given.insert(path);
        file = candidate;
        return true;
    }
    file = zvcore::filesupport::File();
    return false;
}

void UniqueFileCreator::Reset()
{
    std::lock_guard lock(impl_->mutex);
    impl_->given.clear();
}

bool EnsureFilenameIsUnique(zvcore::filesupport::File& file)
{
    // Only a name: nothing is created, so a free name is one nothing on disk has.
    constexpr int kMaxTries = 100000;
    if (file.IsEmpty())
        return false;
    const zvcore::filesupport::File original = file;
    for (int n = 1; n <= kMaxTries; ++n) {
        const zvcore::filesupport::File candidate = Variant(original, n);
        struct stat st {};
        if (::lstat(candidate.NativePath().c_str(), &st) == 0)
            continue;
        file = candidate;
        return true;
    }
    file = zvcore::filesupport::File();
    return false;
}

} // namespace hbe::fileutils
