#include "SessionHost/SessionPlugInInfoCache.h"

namespace app {

SessionPlugInInfoCache& SessionPlugInInfoCache::Get()
{
    static SessionPlugInInfoCache cache;
    return cache;
}

// The cache file's reader comes with the property-list files; until then the list starts empty,
// which makes the host look for its plug-ins afresh.
void SessionPlugInInfoCache::Initialize(bool) {}

} // namespace app
