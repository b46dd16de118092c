#pragma once
// The cache of what the session plug-ins offer, kept in "SessionPlugInInfoCache.xml" in the
// preferences folder, so that a start need not load every module. It is read only when no module
// of the plug-ins folder is new or changed; the host takes the cached description of each module it
// finds instead of loading it. Whenever the host loads a module the file is written again from the
// host's whole list. A missing, damaged or stale file only means that modules are loaded again.
// Main thread.

#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>

#include "SessionHost/SessionPlugInInfo.h"

namespace app {

class SessionPlugInInfoCache : private boost::noncopyable {
public:
    static SessionPlugInInfoCache& Get();

    /// Listens to the host's loaded signal and, with `useCache`, reads the cache file when no
    /// module changed since it was written (a stale file is deleted). The records before the first
    /// missing or wrong entry of a damaged file are kept.
    void Initialize(bool useCache);
    /// The records as read, in file order; empty when nothing was read.
    const std::vector<SessionPlugInInfo>& GetSessionPlugInInfoList() const { return plugins_; }
    /// Writes the cache file from the host's current list (over the old file, through a safe save).
    void SerializeToDisk();

private:
    SessionPlugInInfoCache() = default;
    /// Whether a module of the host's plug-ins folder is new or has another modification time.
    bool IsSessionPluginUpdated() const;
    void OnSessionPluginLoaded(const zvcore::utility::Guid& id);

    std::vector<SessionPlugInInfo> plugins_;
    boost::signals2::scoped_connection loaded_;
};

} // namespace app
