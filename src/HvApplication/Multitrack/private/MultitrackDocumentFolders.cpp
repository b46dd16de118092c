// Folders of a session: the per-user fallback for session folders that cannot be written.

#include "Multitrack/MultitrackDocument.h"

#include "hbe/AppConstants.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

zvcore::filesupport::Dir GetUserDocumentsVersionDir()
{
    using zvcore::filesupport::Dir;
    Dir folder = Dir::UserDocsDir();
    for (const zvcore::UTF16String& name :
         {hbe::AppConstants::GetCompanyName(), hbe::AppConstants::GetAppName(), hbe::AppConstants::GetPrefsVersion()}) {
        const Dir level(folder, name);
        try {
            if (!level.Exists())
                level.Create();
        } catch (const zvcore::filesupport::dir_exception&) {
            // A level that cannot be made ends the descent; it is returned as it is.
            return level;
        }
        folder = level;
    }
    return folder;
}

} // namespace app
