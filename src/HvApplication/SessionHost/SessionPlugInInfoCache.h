#pragma once
// The cache of what the session plug-ins offer, kept in "SessionPlugInInfoCache.xml".

#include <vector>

#include <boost/noncopyable.hpp>

#include "SessionHost/SessionPlugInInfo.h"

namespace app {

class SessionPlugInInfoCache : private boost::noncopyable {
public:
    static SessionPlugInInfoCache& Get();

    /// With `readCache`, reads the cache file (or deletes it when the plug-ins changed since).
    void Initialize(bool readCache);
    const std::vector<SessionPlugInInfo>& GetSessionPlugInInfoList() const { return plugins_; }

private:
    SessionPlugInInfoCache() = default;
    std::vector<SessionPlugInInfo> plugins_;
};

} // namespace app
