#include "zvcore/filesupport/SafeSave.h"

#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/threads/ThreadPool.h"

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

enum class Probe { kFree, kRemoved, kTaken };

/// Looks at `name` in the open folder: nothing there (kFree); a regular file that no save holds,
/// now removed (kRemoved); or anything else, a held file included (kTaken). A file is removed only
/// while it is locked here and still the one at its name, never what a link points to.
Probe RemoveIfUnheldAt(int dfd, const std::string& name, bool* held = nullptr)
{
    if (held)
        *held = false;
    struct stat st;
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Probe::kFree : Probe::kTaken;
    if (!S_ISREG(st.st_mode))
        return Probe::kTaken;
    const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Probe::kTaken;
    Probe result = Probe::kTaken;
    struct stat opened, now;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (held)
            *held = true;
    } else if (::fstat(fd, &opened) == 0 && ::fstatat(dfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               opened.st_dev == now.st_dev && opened.st_ino == now.st_ino && ::unlinkat(dfd, name.c_str(), 0) == 0) {
        result = Probe::kRemoved;
    }
    ::close(fd);
    return result;
}

// Removes from the open folder the temporary files of the pattern that no save holds: a save
// locks its file while it lives, and a killed one's lock went with its process.
int RemoveUnheld(DIR* dir)
{
    int removed = 0;
    const int dfd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
        if (IsTempFileName(entry->d_name) && RemoveIfUnheldAt(dfd, entry->d_name) == Probe::kRemoved)
            ++removed;
    return removed;
}

// The journal of saves in progress, and the folder whose saves it leaves out.
struct Journal {
    std::mutex mutex;
    std::string path;
    std::string folder;
};

Journal& TheJournal()
{
    static Journal journal;
    return journal;
}

/// Adds the temporary file's path to the journal, when one is set and the file lies outside its
/// folder. One write of a whole line under the journal's lock: lines never interleave.
void Journalize(const std::string& temp)
{
    Journal& journal = TheJournal();
    std::lock_guard lock(journal.mutex);
    if (journal.path.empty() || temp.rfind(journal.folder, 0) == 0)
        return;
    const int fd = ::open(journal.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX) == 0) {
        const std::string line = temp + "\n";
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    }
    ::close(fd);
}

/// Removes the file at `path` if it is a regular file of the temporary pattern that no save
/// holds; true when it went. Whether one still exists (held) is told in `held`.
bool RemoveIfUnheld(const std::string& path, bool& held)
{
    held = false;
    const fs::path file(path);
    const std::string name = file.filename().string();
    if (!IsTempFileName(name))
        return false;
    // Only this one name: a sweep of its target's prefix would take its siblings too.
    const int dfd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return false;
    const bool removed = RemoveIfUnheldAt(dfd, name, &held) == Probe::kRemoved;
    ::close(dfd);
    return removed;
}

// The numbered names a save of one target probes for its predecessors' leftovers, every time; and
// how far it goes on past them when all are taken before it picks a random name instead.
constexpr uint64_t kTempSlots = 8;
constexpr uint64_t kTempSlotsTried = 4096;

/// The slot number of a temporary file's name made by GetTempFile, whose prefix has `prefix`
/// characters.
uint64_t SlotOf(const std::string& name, size_t prefix)
{
    return std::strtoull(name.c_str() + prefix, nullptr, 16);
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
    const std::string folderPath = folder.NativePath();
    const int dfd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        throw file_exception(d.target, u"No temporary file could be made beside @0: " +
                                           UTF8to16(std::strerror(errno)) + u".");
    // A save of a target takes the lowest free numbered name (a slot); saves of one target at once
    // take successive ones. What earlier saves of this target left when they were killed lies at
    // those names, so probing the first slots finds it whatever else the folder holds, and it goes
    // first: on a full disk its room may be what this save needs. A slot held by a running save,
    // or taken by something that is no leftover, is passed over.
    const auto slotName = [&](uint64_t slot) {
        char suffix[kTempSuffixDigits + 1];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(slot));
        return base + suffix;
    };
    std::random_device rd;
    std::mt19937_64 gen(rd());
    int cause = 0;
    uint64_t slot = 0;
    for (int attempt = 0; attempt < 32; ++attempt) {
        // The first slot that was free, having cleared the leftovers among the probed ones.
        std::string name;
        for (; slot < kTempSlots || name.empty(); ++slot) {
            if (slot >= kTempSlotsTried) {
                // Every slot taken (a folder filled with such names): a random name beyond them.
                if (name.empty())
                    name = slotName(kTempSlotsTried + gen() % (uint64_t(1) << 60));
                break;
            }
            const std::string probed = slotName(slot);
            // A leftover's slot is left free for later: its name is not at once another file's.
            if (RemoveIfUnheldAt(dfd, probed) == Probe::kFree && name.empty())
                name = probed;
        }
        // A replacement is private until it takes the old file's place; it then carries the old
        // file's permissions, or the usual ones for a new file.
        int fd = ::openat(dfd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, targetExists ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                // Another save took it meanwhile: probe on from the slot after it.
                slot = std::min(slot, SlotOf(name, base.size()) + 1);
                continue;
            }
            cause = errno;
            break;
        }
        // A sweep may have taken the new file for a leftover between its making and this lock;
        // then it is gone from the folder and another name is tried.
        struct stat st;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            slot = std::min(slot, SlotOf(name, base.size()) + 1);
            continue;
        }
        if (targetExists)
            ::fchmod(fd, targetStat.st_mode & 07777);
        ::close(dfd);
        File candidate(folder, UTF8to16(name));
        d.temp = candidate;
        d.hasTemp = true;
        d.lockFd = fd;
        Journalize(candidate.NativePath());
        return d.temp;
    }
    ::close(dfd);
    throw file_exception(d.target, cause ? u"No temporary file could be made beside @0: " +
                                               UTF8to16(std::strerror(cause)) + u"."
                                         : UTF16String(u"No temporary file could be made beside @0."));
}

namespace {

/// The file a commit is about to replace, opened so that it outlives the rename: the last link of
/// a file going frees its blocks and cached pages, which takes milliseconds the saver need not
/// wait for (on a file system that discards freed blocks, even a small file's freeing waits for
/// the device). -1 for none, for something other than a regular file and for one holding no
/// blocks.
int HoldReplacedFile(const File& destination)
{
    const int fd = ::open(destination.NativePath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_blocks == 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Closes `fd` on the pool for file work, or here when it takes no more work.
void CloseOnWorker(int fd)
{
    if (fd < 0)
        return;
    // Never destroyed: a save still running on a worker thread while the process exits would
    // otherwise meet the executor freed by the exit handlers. It holds the pool only weakly, so
    // once the pool is gone it takes no more work and the file is closed here.
    static const threads::AsyncExecutorPtr* const worker =
        new threads::AsyncExecutorPtr(threads::CreateIOBoundExecutor());
    try {
        if (*worker && (*worker)->CallAsync([fd] { ::close(fd); }))
            return;
    } catch (...) {
        // Queueing failed: closed here below.
    }
    ::close(fd);
}

} // namespace

void SafeSave::Commit(bool flushFolder, bool flushContent)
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
    bool synced = !flushContent || ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        d.RemoveTemp();
        throw file_exception(d.target, u"The new content of @0 could not be written to the disk.");
    }
    const int replaced = HoldReplacedFile(d.destination);
    if (::rename(d.temp.NativePath().c_str(), d.destination.NativePath().c_str()) != 0) {
        if (replaced >= 0)
            ::close(replaced);
        d.RemoveTemp();
        throw file_exception(d.target, u"@0 could not be replaced.");
    }
    CloseOnWorker(replaced);
    d.hasTemp = false;
    d.committed = true;
    d.Unlock();
    if (!flushFolder)
        return;

    // The rename itself is durable only once the folder is flushed; failing that is not an error
    // of the save (the new content is complete either way).
    int dirFd = ::open(d.destination.Parent().NativePath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void SafeSave::Abandon() { impl_->RemoveTemp(); }

void SafeSave::Disown()
{
    impl_->hasTemp = false;
    impl_->Unlock();
}

int SafeSave::RemoveLeftovers(const Dir& folder)
{
    if (folder.IsEmpty())
        return 0;
    DIR* dir = ::opendir(folder.NativePath().c_str());
    if (!dir)
        return 0;
    const int removed = RemoveUnheld(dir);
    ::closedir(dir);
    return removed;
}

void SafeSave::SetJournal(const File& journal)
{
    Journal& state = TheJournal();
    std::lock_guard lock(state.mutex);
    state.path = journal.IsEmpty() ? std::string() : journal.NativePath();
    state.folder = journal.IsEmpty() ? std::string() : fs::path(state.path).parent_path().string() + "/";
}

int SafeSave::RemoveJournalledLeftovers()
{
    Journal& state = TheJournal();
    std::lock_guard lock(state.mutex);
    if (state.path.empty())
        return 0;
    const int fd = ::open(state.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    int removed = 0;
    struct stat st;
    // A journal of another kind of file, or one grown past any sane size, is only emptied.
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        constexpr off_t kLargest = off_t(1) << 24;
        std::string text;
        if (st.st_size <= kLargest) {
            text.resize(size_t(st.st_size));
            const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
            text.resize(got > 0 ? size_t(got) : 0);
        }
        std::string kept;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            const std::string path = text.substr(at, end - at);
            at = end + 1;
            bool held = false;
            if (path.empty() || path.front() != '/')
                continue;
            if (RemoveIfUnheld(path, held))
                ++removed;
            else if (held && kept.find(path + "\n") == std::string::npos)
                kept += path + "\n";
        }
        if (::ftruncate(fd, 0) == 0 && !kept.empty())
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, kept.data(), kept.size(), 0);
    }
    ::close(fd);
    return removed;
}

} // namespace zvcore::filesupport
