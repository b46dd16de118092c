#include "hbe/FileUtils.h"

#include <mutex>
#include <set>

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

bool UniqueFileCreator::GetUnique(zvcore::filesupport::File& file, bool avoidExisting)
{
    // Far beyond any run's files; a bound all the same.
    constexpr int kMaxTries = 100000;
    if (file.IsEmpty())
        return false;
    std::lock_guard lock(impl_->mutex);
    const zvcore::filesupport::File original = file;
    for (int n = 1; n <= kMaxTries; ++n) {
        const zvcore::filesupport::File candidate =
            n == 1 ? original
                   : zvcore::filesupport::File(original.Parent(), original.GetTitle() + u"_" +
                                                                      zvcore::UTF8to16(std::to_string(n)) +
                                                                      original.GetExtension(true));
        struct stat st {};
        if (impl_->given.count(candidate.NativePath()) ||
            (avoidExisting && ::lstat(candidate.NativePath().c_str(), &st) == 0))
            continue;
        impl_->given.insert(candidate.NativePath());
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

bool EnsureFilenameIsUnique(zvcore::filesupport::File& file) { return UniqueFileCreator().GetUnique(file, true); }

} // namespace hbe::fileutils
