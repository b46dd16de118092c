/*
 * Builds the application's temporary folder paths; the versioned one appends the preferences
 * version directly to the unversioned one, whose trailing slash is therefore needed as the
 * separator.
 */
#include "hbe/AppConstants.h"
#include "hbe/PathUtils.h"
#include "zvcore/filesupport/Dir.h"

namespace hbe {

zvcore::UTF16String AppConstants::GetApplicationSpecificTempFolderUnversioned()
{
    const zvcore::filesupport::Dir folder(zvcore::filesupport::Dir::TempDir(),
                                          GetCompanyName() + u"/" + GetAppName());
    return pathutils::AddTrailingSlashIfNeeded(folder.FullPath());
}

zvcore::UTF16String AppConstants::GetApplicationSpecificTempFolder()
{
    return pathutils::AddTrailingSlashIfNeeded(GetApplicationSpecificTempFolderUnversioned() + GetPrefsVersion());
}

} // namespace hbe
