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

bool IsHidden(const zvcore::UTF16String& path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == u'/')
        --end;
    if (end == 0)
        return false;
    const size_t slash = path.rfind(u'/', end - 1);
    const size_t start = slash == zvcore::UTF16String::npos ? 0 : slash + 1;
    return path[start] == u'.';
}

} // namespace hbe::pathutils
