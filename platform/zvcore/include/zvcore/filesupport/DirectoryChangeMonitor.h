#pragma once
// Watching folders and the set of mounted volumes for changes.
//
// One reader thread waits on the kernel's folder notifications and on the mount table. A change in
// a watched folder (an entry created, deleted or moved in or out, a file closed after writing, the
// folder itself removed or moved) marks the folder; a folder's marks over a short burst become one
// call of each callback registered for it, posted to the main-thread queue. A change of the mount
// table reaches the volume callbacks the same way. A call is skipped when its callback was removed
// or released, or the monitor terminated, before the main thread came to it.
//
// The monitor runs between the first Initialize and the matching last Terminate. Watches are
// counted per folder: each accepted MonitorDirectory is balanced by one StopMonitoringDirectory.
// All operations are safe from any thread; callbacks run on the main thread only.

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {

class DirectoryChangeMonitor {
public:
    /// Called with the folder's path as it was given to MonitorDirectory.
    using DirectoryChangedCallback = boost::shared_ptr<boost::function<void(const UTF16String&)>>;
    using VolumeChangedCallback = boost::shared_ptr<boost::function<void()>>;

    /// Counted: the first starts the monitor.
    static void Initialize();
    /// Counted: the last stops the reader thread and forgets every watch and callback. Extra calls
    /// do nothing.
    static void Terminate();
    /// True while the monitor is not running (no Initialize outstanding).
    static bool IsTerminated();

    /// Watches the folder at `path` (links followed) for `callback`, which the monitor does not keep
    /// alive. False, with nothing registered, when the monitor is not running, the callback is
    /// empty, or the folder cannot be watched (missing, not a folder, no right, no watch left).
    static bool MonitorDirectory(const UTF16String& path, const DirectoryChangedCallback& callback);
    /// Balances one accepted MonitorDirectory of the same folder; the last one drops the folder's
    /// watch and whatever callbacks are still registered for it.
    static void StopMonitoringDirectory(const UTF16String& path);
    /// Unregisters `callback` from every folder.
    static void RemoveDirectoryChangedCallback(const DirectoryChangedCallback& callback);

    /// Registers `callback` for mount-table changes (not kept alive either). Counted like folders.
    /// Returns whether the mount table is being watched; the callback is registered while the
    /// monitor runs even when it is not (changes fed by a test still reach it).
    static bool MonitorVolumeChanges(const VolumeChangedCallback& callback);
    /// Balances one MonitorVolumeChanges made while the monitor ran.
    static void StopMonitoringVolumeChanges();
    static void RemoveVolumeChangedCallback(const VolumeChangedCallback& callback);

    /// How long after a folder's first change its call is posted (200 ms unless set); returns the
    /// previous length. A test that counts calls sets it long and flushes.
    static unsigned int SetBurstLength(unsigned int milliseconds);

    /// Takes in every notification the kernel holds now and posts the calls of every marked folder
    /// and of a marked mount table at once, without waiting for their bursts to end.
    static void FlushPendingChanges();
    /// For a test: marks the mount table as changed, as the kernel would.
    static void FeedVolumeChange();
};

} // namespace zvcore::filesupport
