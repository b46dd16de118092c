// Folders of a session: those beside its file, and the per-user fallback for one that cannot be
// written.

#include "Multitrack/Document/MultitrackDocument.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Document/FileNameUtils.h"
#include "hbe/AppConstants.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

namespace {

/// Whether a file can be made in the folder that is there: a probe file of a name no file has,
/// made exclusively and removed at once.
bool TakesAFile(const std::string& folder)
{
    std::string probe = folder + "/.hvprobe-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

/// Whether files can be made in the folder: one that is there takes a probe file; one that is not
/// can be made when nothing is in its place and its parent takes a file (`parentTakes`, asked once
/// for the folders of one parent). A missing folder is not made here: it is made on first use.
template <class ParentTakes>
bool CanWrite(const zvcore::filesupport::Dir& folder, ParentTakes& parentTakes)
{
    if (folder.IsEmpty())
        return false;
    if (folder.Exists())
        return TakesAFile(folder.NativePath());
    struct stat st {};
    if (::lstat(folder.NativePath().c_str(), &st) == 0)
        return false; // a file (or a link to nothing) in the way
    if (errno != ENOENT)
        return false; // a name too long, a file on the way, no access: it could not be made either
    return parentTakes();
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
    std::optional<bool> folderTakes;
    const auto parentTakes = [&] {
        if (!folderTakes)
            folderTakes = TakesAFile(folder.NativePath());
        return *folderTakes;
    };
    for (Dir* dir : {&mConformedFilesDir, &mRenderedFilesDir, &mBouncedFilesDir, &mMergedFilesDir, &recordedFilesDir})
        if (!CanWrite(*dir, parentTakes))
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
