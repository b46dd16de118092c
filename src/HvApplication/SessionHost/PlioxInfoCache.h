#pragma once
// The cache of what the media-import plug-ins offer, kept in "PlioxInfoCache.xml" so that start-up
// need not ask every plug-in again.

#include <vector>

#include <boost/noncopyable.hpp>

#include "hbe/PlioxHost.h"

namespace app {

class PlioxInfoCache : private boost::noncopyable {
public:
    static PlioxInfoCache& Get();

    /// With `readCache`, reads the cache file (or deletes it when the plug-ins changed since).
    void Initialize(bool readCache);
    const std::vector<hbe::PlioxInfo>& GetPlioxInfoList() const { return plugins_; }

private:
    PlioxInfoCache() = default;
    std::vector<hbe::PlioxInfo> plugins_;
};

} // namespace app
