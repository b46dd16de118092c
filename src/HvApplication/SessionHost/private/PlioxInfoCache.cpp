#include "SessionHost/PlioxInfoCache.h"

namespace app {

PlioxInfoCache& PlioxInfoCache::Get()
{
    static PlioxInfoCache cache;
    return cache;
}

// The cache file's reader comes with the property-list files; until then the list starts empty,
// which makes the host ask its plug-ins afresh.
void PlioxInfoCache::Initialize(bool) {}

} // namespace app
