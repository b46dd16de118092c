#include "zvcore/filesupport/GroupCommit.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <unistd.h>
#include <vector>

namespace zvcore::filesupport {

namespace {

struct Entry {
    std::string written, target;
    std::function<bool()> cancelled;
    bool flushed = false;
    std::string error;
    bool done = false;
};

/// Commits one group: its files' content first, then their names, then each folder once.
void CommitGroup(const std::vector<Entry*>& group)
{
    std::vector<int> fds(group.size(), -1);
    // Writeback of every file starts before any is waited for, so the disk sees them together.
    for (size_t i = 0; i < group.size(); ++i) {
        if (group[i]->flushed)
            continue; // on the disk already
        fds[i] = ::open(group[i]->written.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fds[i] < 0)
            group[i]->error = "The new content of \"" + group[i]->target + "\" is gone.";
        else
            ::sync_file_range(fds[i], 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    // The first flush commits the journal's transaction that holds every file's allocation; the
    // later ones find it committed and only wait for their data.
    for (size_t i = 0; i < group.size(); ++i) {
        if (fds[i] < 0)
            continue;
        if (::fdatasync(fds[i]) != 0)
            group[i]->error = "The new content of \"" + group[i]->target + "\" could not be written to the disk: " +
                              std::strerror(errno) + ".";
        ::close(fds[i]);
    }
    std::set<std::string> folders;
    for (Entry* entry : group) {
        if (entry->error.empty() && entry->cancelled && entry->cancelled())
            entry->error = "cancelled";
        else if (entry->error.empty() && ::rename(entry->written.c_str(), entry->target.c_str()) != 0)
            entry->error = "The file \"" + entry->target + "\" could not be replaced: " + std::strerror(errno) + ".";
        if (!entry->error.empty()) {
            ::unlink(entry->written.c_str());
            continue;
        }
        folders.insert(std::filesystem::path(entry->target).parent_path().string());
    }
    // The renames are durable once their folders are flushed; failing that is no error of a file
    // (its content is complete under whichever name a crash leaves).
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

} // namespace

struct GroupCommit::Impl {
    size_t groupSize;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry*> pending;
    bool committing = false;
    size_t groups = 0;

    /// What was handed in while the last group committed is the next group, at once.
    bool Ready() const { return !committing && !pending.empty(); }
};

GroupCommit::GroupCommit(size_t groupSize) : impl_(std::make_unique<Impl>())
{
    impl_->groupSize = std::max<size_t>(1, groupSize);
}

GroupCommit::~GroupCommit() = default;

std::string GroupCommit::Commit(const std::string& written, const std::string& target,
                                const std::function<bool()>& cancelled, bool flushed)
{
    Impl& d = *impl_;
    Entry entry{written, target, cancelled, flushed, {}, false};
    std::unique_lock lock(d.mutex);
    d.pending.push_back(&entry);
    while (!entry.done) {
        if (d.Ready()) {
            // This writer commits the group for all of it; others gather the next one meanwhile.
            std::vector<Entry*> group;
            if (d.pending.size() <= d.groupSize) {
                group.swap(d.pending);
            } else {
                group.assign(d.pending.begin(), d.pending.begin() + std::ptrdiff_t(d.groupSize));
                d.pending.erase(d.pending.begin(), d.pending.begin() + std::ptrdiff_t(d.groupSize));
            }
            d.committing = true;
            lock.unlock();
            CommitGroup(group);
            lock.lock();
            d.committing = false;
            ++d.groups;
            for (Entry* member : group)
                member->done = true;
            d.changed.notify_all();
        } else {
            d.changed.wait(lock);
        }
    }
    return entry.error;
}

size_t GroupCommit::GetGroupCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->groups;
}

size_t GroupCommit::GetWaitingCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->pending.size();
}

} // namespace zvcore::filesupport
