#pragma once
// The cache of what the media-import handlers offer, kept in "@PlioxInfoCache.xml" in the
// preferences folder: the twin of SessionPlugInInfoCache for the media-import host and its
// ".pliox" modules. Main thread.

#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>

#include "hbe/PlioxHost.h"

namespace app {

class PlioxInfoCache : private boost::noncopyable {
public:
    static PlioxInfoCache& Get();

    /// Listens to the host's loaded signal and, with `useCache`, reads the cache file when no
    /// module changed since it was written (a stale file is deleted).
    void Initialize(bool useCache);
    /// The records as read, in file order; empty when nothing was read.
    const std::vector<hbe::PlioxInfo>& GetPlioxInfoList() const { return plugins_; }
    /// The first cached record with the identifier; null for none.
    const hbe::PlioxInfo* GetPlioxInfo(const zvcore::utility::Guid& id) const;
    /// Writes the cache file from the host's current list (over the old file, through a safe save).
    void SerializeToDisk();

private:
    PlioxInfoCache() = default;
    bool IsPlioxPluginUpdated() const;
    void OnPlioxPluginLoaded(const zvcore::utility::Guid& id);

    std::vector<hbe::PlioxInfo> plugins_;
    boost::signals2::scoped_connection loaded_;
};

} // namespace app
