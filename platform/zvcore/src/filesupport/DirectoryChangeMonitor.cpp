#include "zvcore/filesupport/DirectoryChangeMonitor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "zvcore/filesupport/Dir.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace zvcore::filesupport {

namespace {

using Clock = std::chrono::steady_clock;
using DirCallback = boost::function<void(const UTF16String&)>;
using VolumeCallback = boost::function<void()>;

// Copying a folder of many files is one burst: its folder is told once, this long after the first
// change (a flush tells it at once).
constexpr unsigned int kDefaultBurstMs = 200;

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

template <class Weak, class Strong>
bool SameOwner(const Weak& weak, const Strong& strong)
{
    return !weak.owner_before(strong) && !strong.owner_before(weak);
}

struct FolderRegistration {
    std::string key; ///< the folder's normal native path
    UTF16String path;  ///< as the caller gave it
    boost::weak_ptr<DirCallback> callback;
};

struct Watch {
    int wd = -1; ///< -1 once the kernel dropped it (the folder went)
    int users = 0;
    bool pending = false;
    Clock::time_point due;
};

struct Monitor {
    std::mutex lifecycle; // Initialize and Terminate; never taken by the reader
    std::mutex mutex;     // everything below

    int users = 0;
    uint64_t generation = 0; // bumped by the last Terminate: calls posted before it are stale
    bool stop = false;
    int inotifyFd = -1;
    int wakeFd = -1;
    int mountFd = -1;
    std::vector<int> retiredFds; // closed by the reader, which may be polling them
    std::thread reader;

    std::map<std::string, Watch> watches;
    std::map<int, std::set<std::string>> keysByWd; // links can make two folders one watch
    std::vector<FolderRegistration> folders;

    std::chrono::milliseconds burst{kDefaultBurstMs};

    int volumeUsers = 0;
    std::vector<boost::weak_ptr<VolumeCallback>> volumeCallbacks;
    bool volumesPending = false;
    Clock::time_point volumesDue;
};

// Never destroyed: a reader still running at exit must not find it gone.
Monitor& M()
{
    static Monitor* monitor = new Monitor;
    return *monitor;
}

void WakeLocked(Monitor& m)
{
    if (m.wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m.wakeFd, &one, sizeof one);
    }
}

void MarkLocked(Monitor& m, Watch& watch, Clock::time_point now)
{
    if (!watch.pending) {
        watch.pending = true;
        watch.due = now + m.burst;
    }
}

void MarkVolumesLocked(Monitor& m, Clock::time_point now)
{
    if (!m.volumesPending) {
        m.volumesPending = true;
        m.volumesDue = now + m.burst;
    }
}

void HandleEventLocked(Monitor& m, int wd, uint32_t mask, Clock::time_point now)
{
    if (mask & IN_Q_OVERFLOW) { // events were lost: every folder may have changed
        for (auto& [key, watch] : m.watches)
            MarkLocked(m, watch, now);
        return;
    }
    auto keys = m.keysByWd.find(wd);
    if (keys == m.keysByWd.end())
        return;
    for (const std::string& key : keys->second)
        if (auto watch = m.watches.find(key); watch != m.watches.end()) {
            MarkLocked(m, watch->second, now);
            if (mask & IN_IGNORED)
                watch->second.wd = -1;
        }
    if (mask & IN_IGNORED)
        m.keysByWd.erase(keys);
}

void DrainEventsLocked(Monitor& m, Clock::time_point now)
{
    if (m.inotifyFd < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m.inotifyFd, buffer, sizeof buffer);
        if (n <= 0)
            return; // EAGAIN: nothing more
        size_t offset = 0;
        while (offset + sizeof(inotify_event) <= static_cast<size_t>(n)) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const size_t size = sizeof(inotify_event) + event.len;
            if (offset + size > static_cast<size_t>(n))
                break;
            HandleEventLocked(m, event.wd, event.mask, now);
            offset += size;
        }
    }
}

void PollMountTableLocked(Monitor& m, Clock::time_point now)
{
    if (m.mountFd < 0)
        return;
    pollfd fd{m.mountFd, POLLPRI, 0};
    if (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLPRI | POLLERR)))
        MarkVolumesLocked(m, now);
}

void Deliver(uint64_t generation, const std::vector<std::string>& keys, bool volumes);

// Posted under the lock, so once a flush holds the lock every earlier delivery is in the queue.
void PostDueLocked(Monitor& m, Clock::time_point now, bool all)
{
    std::vector<std::string> keys;
    for (auto& [key, watch] : m.watches)
        if (watch.pending && (all || watch.due <= now)) {
            watch.pending = false;
            keys.push_back(key);
        }
    bool volumes = false;
    if (m.volumesPending && (all || m.volumesDue <= now)) {
        m.volumesPending = false;
        volumes = true;
    }
    if (keys.empty() && !volumes)
        return;
    threads::MainThreadQueue::Get().Post(
        [generation = m.generation, keys = std::move(keys), volumes] { Deliver(generation, keys, volumes); });
}

int PollTimeoutLocked(const Monitor& m, Clock::time_point now)
{
    bool any = m.volumesPending;
    Clock::time_point earliest = m.volumesDue;
    for (const auto& [key, watch] : m.watches)
        if (watch.pending && (!any || watch.due < earliest)) {
            earliest = watch.due;
            any = true;
        }
    if (!any)
        return -1;
    if (earliest <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(earliest - now).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void ReaderLoop()
{
    Monitor& m = M();
    ::pthread_setname_np(::pthread_self(), "zvDirMonitor");
    for (;;) {
        pollfd fds[3];
        int timeout;
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            if (m.stop)
                return;
            for (int fd : m.retiredFds)
                ::close(fd);
            m.retiredFds.clear();
            fds[0] = {m.inotifyFd, POLLIN, 0};
            fds[1] = {m.wakeFd, POLLIN, 0};
            fds[2] = {m.mountFd, POLLPRI, 0}; // a negative fd is ignored by poll
            timeout = PollTimeoutLocked(m, Clock::now());
        }
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR)
            return; // nothing to wait on any more; a flush still delivers
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.stop)
            return;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(m.wakeFd, &count, sizeof count);
        }
        const Clock::time_point now = Clock::now();
        if (fds[0].revents & POLLIN)
            DrainEventsLocked(m, now);
        if (fds[2].fd >= 0 && fds[2].fd == m.mountFd && (fds[2].revents & (POLLPRI | POLLERR)))
            MarkVolumesLocked(m, now);
        PostDueLocked(m, now, false);
    }
}

bool FolderStillRegistered(const Monitor& m, const std::string& key, const boost::shared_ptr<DirCallback>& callback)
{
    return std::any_of(m.folders.begin(), m.folders.end(), [&](const FolderRegistration& r) {
        return r.key == key && SameOwner(r.callback, callback);
    });
}

bool VolumeStillRegistered(const Monitor& m, const boost::shared_ptr<VolumeCallback>& callback)
{
    return std::any_of(m.volumeCallbacks.begin(), m.volumeCallbacks.end(),
                       [&](const boost::weak_ptr<VolumeCallback>& w) { return SameOwner(w, callback); });
}

// On the main thread. Each callback is checked again right before its call: an earlier call may
// have removed it.
void Deliver(uint64_t generation, const std::vector<std::string>& keys, bool volumes)
{
    Monitor& m = M();
    struct FolderCall {
        std::string key;
        boost::shared_ptr<DirCallback> callback;
        UTF16String path;
    };
    std::vector<FolderCall> folderCalls;
    std::vector<boost::shared_ptr<VolumeCallback>> volumeCalls;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (generation != m.generation || m.users == 0)
            return;
        for (const std::string& key : keys)
            for (const FolderRegistration& r : m.folders)
                if (r.key == key)
                    if (auto callback = r.callback.lock())
                        folderCalls.push_back({key, std::move(callback), r.path});
        if (volumes)
            for (const auto& weak : m.volumeCallbacks)
                if (auto callback = weak.lock())
                    volumeCalls.push_back(std::move(callback));
    }
    auto stillLive = [&](auto&& registered) {
        std::lock_guard<std::mutex> lock(m.mutex);
        return generation == m.generation && m.users > 0 && registered();
    };
    for (const FolderCall& call : folderCalls)
        if (!call.callback->empty() && stillLive([&] { return FolderStillRegistered(m, call.key, call.callback); }))
            (*call.callback)(call.path);
    for (const auto& callback : volumeCalls)
        if (!callback->empty() && stillLive([&] { return VolumeStillRegistered(m, callback); }))
            (*callback)();
}

} // namespace

void DirectoryChangeMonitor::Initialize()
{
    Monitor& m = M();
    std::lock_guard<std::mutex> life(m.lifecycle);
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.users++ > 0)
        return;
    m.stop = false;
    m.inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Without a way to wake it the reader could never be stopped; flushes still deliver then.
    if (m.wakeFd >= 0)
        m.reader = std::thread(&ReaderLoop);
}

void DirectoryChangeMonitor::Terminate()
{
    Monitor& m = M();
    std::lock_guard<std::mutex> life(m.lifecycle);
    std::thread reader;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.users == 0 || --m.users > 0)
            return;
        m.stop = true;
        ++m.generation;
        m.watches.clear();
        m.keysByWd.clear();
        m.folders.clear();
        m.volumeUsers = 0;
        m.volumeCallbacks.clear();
        m.volumesPending = false;
        WakeLocked(m);
        reader = std::move(m.reader);
    }
    if (reader.joinable())
        reader.join();
    std::lock_guard<std::mutex> lock(m.mutex);
    for (int* fd : {&m.inotifyFd, &m.wakeFd, &m.mountFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    for (int fd : m.retiredFds)
        ::close(fd);
    m.retiredFds.clear();
    m.stop = false;
}

bool DirectoryChangeMonitor::IsTerminated()
{
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    return m.users == 0;
}

bool DirectoryChangeMonitor::MonitorDirectory(const UTF16String& path, const DirectoryChangedCallback& callback)
{
    if (!callback || callback->empty())
        return false;
    const std::string key = Dir(path).NativePath();
    if (key.empty())
        return false;
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.users == 0 || m.inotifyFd < 0)
        return false;
    auto [it, created] = m.watches.try_emplace(key);
    Watch& watch = it->second;
    if (watch.wd < 0) {
        const int wd = ::inotify_add_watch(m.inotifyFd, key.c_str(), kWatchMask);
        if (wd < 0) {
            if (watch.users == 0)
                m.watches.erase(it);
            return false;
        }
        watch.wd = wd;
        m.keysByWd[wd].insert(key);
    }
    ++watch.users;
    m.folders.push_back({key, path, callback});
    return true;
}

void DirectoryChangeMonitor::StopMonitoringDirectory(const UTF16String& path)
{
    const std::string key = Dir(path).NativePath();
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    auto it = m.watches.find(key);
    if (it == m.watches.end() || --it->second.users > 0)
        return;
    if (const int wd = it->second.wd; wd >= 0) {
        auto keys = m.keysByWd.find(wd);
        if (keys != m.keysByWd.end()) {
            keys->second.erase(key);
            if (keys->second.empty()) {
                m.keysByWd.erase(keys);
                ::inotify_rm_watch(m.inotifyFd, wd);
            }
        }
    }
    m.watches.erase(it);
    std::erase_if(m.folders, [&](const FolderRegistration& r) { return r.key == key; });
}

void DirectoryChangeMonitor::RemoveDirectoryChangedCallback(const DirectoryChangedCallback& callback)
{
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    std::erase_if(m.folders, [&](const FolderRegistration& r) {
        return r.callback.expired() || (callback && SameOwner(r.callback, callback));
    });
}

bool DirectoryChangeMonitor::MonitorVolumeChanges(const VolumeChangedCallback& callback)
{
    if (!callback || callback->empty())
        return false;
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.users == 0)
        return false;
    if (m.volumeUsers++ == 0) {
        m.mountFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        WakeLocked(m);
    }
    m.volumeCallbacks.push_back(callback);
    return m.mountFd >= 0;
}

void DirectoryChangeMonitor::StopMonitoringVolumeChanges()
{
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.volumeUsers == 0 || --m.volumeUsers > 0)
        return;
    if (m.mountFd >= 0) {
        m.retiredFds.push_back(m.mountFd);
        m.mountFd = -1;
        WakeLocked(m);
    }
}

void DirectoryChangeMonitor::RemoveVolumeChangedCallback(const VolumeChangedCallback& callback)
{
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    std::erase_if(m.volumeCallbacks, [&](const boost::weak_ptr<VolumeCallback>& w) {
        return w.expired() || (callback && SameOwner(w, callback));
    });
}

unsigned int DirectoryChangeMonitor::SetBurstLength(unsigned int milliseconds)
{
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    const auto previous = static_cast<unsigned int>(m.burst.count());
    m.burst = std::chrono::milliseconds(milliseconds);
    return previous;
}

void DirectoryChangeMonitor::FlushPendingChanges()
{
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.users == 0)
        return;
    const Clock::time_point now = Clock::now();
    DrainEventsLocked(m, now);
    PollMountTableLocked(m, now);
    PostDueLocked(m, now, true);
}

void DirectoryChangeMonitor::FeedVolumeChange()
{
    Monitor& m = M();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.users == 0)
        return;
    MarkVolumesLocked(m, Clock::now());
    WakeLocked(m); // so the reader waits for the burst's end, not for ever
}

} // namespace zvcore::filesupport
