#include "hbe/FileUtils.h"

#include <mutex>
#include <set>

#include <cerrno>

#include <fcntl.h>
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

bool FileClaim::Remove() const
{
    struct stat st {};
    if (path_.empty() || ::lstat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 ||
        uint64_t(st.st_dev) != device_ || uint64_t(st.st_ino) != inode_)
        return false;
    return ::unlink(path_.c_str()) == 0;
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

// Creates the name empty, exclusively: of several processes asking at once exactly one gets it.
Take ClaimName(const std::string& path, std::string& claimPath, uint64_t& device, uint64_t& inode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        struct stat st {};
        return errno == EEXIST || ::lstat(path.c_str(), &st) == 0 ? Take::kTaken : Take::kUnclaimable;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    claimPath = path;
    device = known ? uint64_t(st.st_dev) : 0;
    inode = known ? uint64_t(st.st_ino) : 0;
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
            FileClaim made;
            const Take take = ClaimName(path, made.path_, made.device_, made.inode_);
            if (take == Take::kTaken)
                continue;
            if (take == Take::kFree)
                claim = made;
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
