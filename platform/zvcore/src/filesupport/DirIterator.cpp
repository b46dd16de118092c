#include "zvcore/filesupport/DirIterator.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "zvcore/filesupport/VolumeTable.h"

namespace zvcore::filesupport {

namespace {

enum class Kind { Folder, RegularFile, LinkToFolder, LinkToFile, Other };

bool IsUTF8(std::string_view name)
{
    // Plain ASCII, the common case, needs no round trip.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    return UTF16to8(UTF8to16(name)) == name;
}

/// The names of one folder, read when the listing starts and examined one by one as it goes.
class FolderListing {
public:
    FolderListing(const Dir& folder, AbortPredicate* abort) : folder_(folder), abort_(abort)
    {
        if (folder.IsEmpty())
            return;
        const int fd = ::open(folder.NativePath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        dir_ = ::fdopendir(fd);
        if (!dir_) {
            ::close(fd);
            return;
        }
        while (const dirent* entry = ::readdir(dir_)) {
            if (Aborted()) {
                names_.clear();
                return;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            names_.push_back({std::string(name), entry->d_type});
        }
        // std::string orders by unsigned bytes.
        std::sort(names_.begin(), names_.end());
    }
    ~FolderListing()
    {
        if (dir_)
            ::closedir(dir_);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    /// The next entry that `wanted` accepts; false at the end or when the predicate aborts.
    template <class Accept>
    bool Next(std::string& name, Kind& kind, Accept&& wanted)
    {
        while (next_ < names_.size()) {
            if (Aborted()) {
                next_ = names_.size();
                return false;
            }
            const auto& [candidate, type] = names_[next_++];
            if (!IsUTF8(candidate))
                continue; // the callers' paths are UTF-16: such a name could not be reached again
            Kind k;
            if (!Classify(candidate, type, k) || !wanted(k))
                continue;
            name = candidate;
            kind = k;
            return true;
        }
        return false;
    }

    const Dir& Folder() const { return folder_; }

private:
    bool Aborted() const { return abort_ && !abort_->empty() && (*abort_)(); }

    // Nothing is opened: stat only, so a FIFO or a device is seen for what it is and never waited on.
    bool Classify(const std::string& name, unsigned char type, Kind& kind) const
    {
        if (type == DT_DIR) {
            kind = Kind::Folder;
            return true;
        }
        if (type == DT_REG) {
            kind = Kind::RegularFile;
            return true;
        }
        if (type != DT_LNK && type != DT_UNKNOWN) {
            kind = Kind::Other;
            return true;
        }
        struct stat st;
        if (::fstatat(::dirfd(dir_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false; // gone meanwhile
        if (!S_ISLNK(st.st_mode)) {
            kind = S_ISDIR(st.st_mode) ? Kind::Folder : S_ISREG(st.st_mode) ? Kind::RegularFile : Kind::Other;
            return true;
        }
        if (::fstatat(::dirfd(dir_), name.c_str(), &st, 0) != 0)
            return false; // dangling, or a loop
        kind = S_ISDIR(st.st_mode) ? Kind::LinkToFolder : S_ISREG(st.st_mode) ? Kind::LinkToFile : Kind::Other;
        return true;
    }

    Dir folder_;
    AbortPredicate* abort_;
    DIR* dir_ = nullptr;
    std::vector<std::pair<std::string, unsigned char>> names_;
    size_t next_ = 0;
};

template <class Filter, class Entry>
bool Keep(const Filter& filter, const Entry& entry)
{
    return !filter || filter->empty() || (*filter)(entry);
}

} // namespace

struct DirIterator::Source {
    virtual ~Source() = default;
    /// Moves to the next entry; false at the end.
    virtual bool Advance() = 0;

    Dir current;
    bool atEnd = false;
};

struct FileIterator::Source {
    Source(const Dir& folder, AbortPredicate* abort, bool linksToFiles, bool linksToFolders, FileFilter filter)
        : listing(folder, abort), linksToFiles(linksToFiles), linksToFolders(linksToFolders), filter(std::move(filter))
    {
    }

    bool Advance()
    {
        std::string name;
        Kind kind;
        auto wanted = [this](Kind k) {
            return k == Kind::RegularFile || (k == Kind::LinkToFile && linksToFiles) ||
                   (k == Kind::LinkToFolder && linksToFolders);
        };
        while (listing.Next(name, kind, wanted)) {
            File file(listing.Folder(), UTF8to16(name));
            if (Keep(filter, file)) {
                current = std::move(file);
                return true;
            }
        }
        return false;
    }

    FolderListing listing;
    bool linksToFiles;
    bool linksToFolders;
    FileFilter filter;
    File current;
    bool atEnd = false;
};

namespace {

class SubdirSource : public DirIterator::Source {
public:
    SubdirSource(const Dir& folder, AbortPredicate* abort, bool linksToFolders, DirFilter filter)
        : listing_(folder, abort), linksToFolders_(linksToFolders), filter_(std::move(filter))
    {
    }

    bool Advance() override
    {
        std::string name;
        Kind kind;
        auto wanted = [this](Kind k) { return k == Kind::Folder || (k == Kind::LinkToFolder && linksToFolders_); };
        while (listing_.Next(name, kind, wanted)) {
            Dir dir(listing_.Folder(), UTF8to16(name));
            if (Keep(filter_, dir)) {
                current = std::move(dir);
                return true;
            }
        }
        return false;
    }

private:
    FolderListing listing_;
    bool linksToFolders_;
    DirFilter filter_;
};

class VolumeSource : public DirIterator::Source {
public:
    explicit VolumeSource(DirFilter filter) : volumes_(volumes::CurrentVolumes()), filter_(std::move(filter)) {}

    bool Advance() override
    {
        while (next_ < volumes_.size()) {
            Dir dir(UTF8to16(volumes_[next_++].mountPoint));
            if (!dir.IsEmpty() && Keep(filter_, dir)) {
                current = std::move(dir);
                return true;
            }
        }
        return false;
    }

private:
    std::vector<volumes::Volume> volumes_;
    size_t next_ = 0;
    DirFilter filter_;
};

} // namespace

DirIterator::DirIterator(std::shared_ptr<Source> source) : state_(std::move(source))
{
    if (state_ && !state_->Advance())
        state_->atEnd = true;
}

bool DirIterator::AtEnd() const { return !state_ || state_->atEnd; }

const Dir& DirIterator::operator*() const
{
    static const Dir kNone;
    return AtEnd() ? kNone : state_->current;
}

DirIterator& DirIterator::operator++()
{
    if (!AtEnd() && !state_->Advance())
        state_->atEnd = true;
    return *this;
}

FileIterator::FileIterator(std::shared_ptr<Source> source) : state_(std::move(source))
{
    if (state_ && !state_->Advance())
        state_->atEnd = true;
}

bool FileIterator::AtEnd() const { return !state_ || state_->atEnd; }

const File& FileIterator::operator*() const
{
    static const File kNone;
    return AtEnd() ? kNone : state_->current;
}

FileIterator& FileIterator::operator++()
{
    if (!AtEnd() && !state_->Advance())
        state_->atEnd = true;
    return *this;
}

DirIterator Dir::BeginSubdirs(bool includeLinksToFolders, AbortPredicate* abort, const DirFilter& filter) const
{
    return DirIterator(std::make_shared<SubdirSource>(*this, abort, includeLinksToFolders, filter));
}

DirIterator Dir::EndSubdirs() { return DirIterator(); }

FileIterator Dir::BeginFiles(bool includeLinksToFiles, AbortPredicate* abort, bool includeLinksToFolders,
                             const FileFilter& filter) const
{
    return FileIterator(
        std::make_shared<FileIterator::Source>(*this, abort, includeLinksToFiles, includeLinksToFolders, filter));
}

FileIterator Dir::EndFiles() { return FileIterator(); }

DirIterator Dir::BeginVolumes(const DirFilter& filter) { return DirIterator(std::make_shared<VolumeSource>(filter)); }

DirIterator Dir::EndVolumes() { return DirIterator(); }

} // namespace zvcore::filesupport
