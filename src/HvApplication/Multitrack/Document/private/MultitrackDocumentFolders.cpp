// Folders of a session: those beside its file, and the per-user fallback for one that cannot be
// written.

#include "Multitrack/Document/MultitrackDocument.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Document/FileNameUtils.h"
#include "hbe/AppConstants.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

namespace {

/// Whether files can be made in the folder: an existing one takes a probe file of a name no file
/// has (made exclusively, removed at once), a missing one can be made (and is removed again).
bool CanWrite(const zvcore::filesupport::Dir& folder)
{
    if (folder.IsEmpty())
        return false;
    try {
        if (folder.Exists()) {
            std::string probe = folder.NativePath() + "/.hvprobe-XXXXXX";
            const int fd = mkstemp(probe.data());
            if (fd < 0)
                return false;
            close(fd);
            unlink(probe.c_str());
            return true;
        }
        folder.Create();
    } catch (const zvcore::filesupport::dir_exception&) {
        return false;
    } catch (const zvcore::filesupport::file_exception&) {
        return false;
    }
    try {
        folder.Delete();
    } catch (const zvcore::filesupport::dir_exception&) {
        // It could be made; that it stays does no harm.
    }
    return true;
}

} // namespace

void MultitrackDocument::SetDirectories(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& name)
{
    using zvcore::filesupport::Dir;
    try {
        if (folder.IsEmpty())
            return;
        if (!folder.Exists())
            folder.Create();
    } catch (const zvcore::filesupport::dir_exception&) {
        return;
    }
    mConformedFilesDir = Dir(folder, u"Conformed Files");
    mRenderedFilesDir = Dir(folder, u"Rendered Files");
    mBouncedFilesDir = Dir(folder, u"Bounced Files");
    mMergedFilesDir = Dir(folder, u"Merged Files");
    // The name comes from outside: it names one folder here, never a path.
    zvcore::UTF16String recorded = name + u"_Recorded";
    ReplaceIllegalCharacters(recorded);
    Dir recordedFilesDir(folder, recorded);
    for (Dir* dir : {&mConformedFilesDir, &mRenderedFilesDir, &mBouncedFilesDir, &mMergedFilesDir, &recordedFilesDir})
        if (!CanWrite(*dir))
            *dir = GetUserDocumentsVersionDir();
    if (mRecordingHelper)
        mRecordingHelper->SetRecordedFilesDir(recordedFilesDir);
}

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
