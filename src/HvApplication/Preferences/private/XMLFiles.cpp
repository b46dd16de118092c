/*
 * Gives the XML code its file operations: an existence test, a native path for messages, and a
 * save that writes a temporary file and puts it in the target's place only after every byte is
 * written and the file closed.
 */
#include "XMLFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"

namespace app::xmlfiles {

namespace fs = zvcore::filesupport;

bool FileExists(const zvcore::UTF16String& path) { return fs::File(path).Exists(); }

std::string FullPath(const zvcore::UTF16String& path) { return fs::File(path).NativePath(); }

bool SaveWholeFile(const zvcore::UTF16String& path, const void* data, size_t size, std::string& error)
{
    const fs::File target(path);
    try {
        fs::SafeSave save(target);
        const std::string temp = save.GetTempFile().NativePath();
        FILE* out = std::fopen(temp.c_str(), "wb");
        // A size of zero counts as written when the file opened, so empty data produces an empty
        // file.
        bool written = out && std::fwrite(data, 1, size, out) == size;
        // Saved at once, because fclose may overwrite errno.
        const int savedErrno = errno;
        // Buffered bytes may reach the disk only on closing, so a full disk can show up here
        // first. The close must also come before Commit.
        if (out && std::fclose(out) != 0)
            written = false;
        if (!written) {
            error = std::string(std::strerror(savedErrno ? savedErrno : EIO)) + ": " + target.NativePath();
            return false; // the SafeSave removes its temporary file; the target is untouched
        }
        save.Commit();
        return true;
    } catch (const fs::file_exception& e) {
        // Name the file being saved, not the temporary beside it.
        error = zvcore::UTF16to8(
            zvcore::utility::ReplaceInString(e.GetMessageTemplate(), target.FullPath()));
        return false;
    }
}

} // namespace app::xmlfiles
