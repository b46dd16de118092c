#include "hbe/PathUtils.h"

namespace hbe::pathutils {

zvcore::UTF16String AddTrailingSlashIfNeeded(const zvcore::UTF16String& path)
{
    if (path.empty() || path.back() == u'/')
        return path;
    return path + u'/';
}

zvcore::UTF16String RemoveTrailingSlash(const zvcore::UTF16String& path)
{
    if (path.empty() || path.back() != u'/')
        return path;
    return path.substr(0, path.size() - 1);
}

} // namespace hbe::pathutils
