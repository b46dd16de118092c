#include "hbe/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include "zvcore/filesupport/File.h"

namespace hbe::fileutils {

namespace {

bool DeleteNative(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

} // namespace

bool DeleteAFile(const zvcore::filesupport::File& file) { return DeleteNative(file.NativePath()); }
bool DeleteAFile(const zvcore::UTF16String& path) { return DeleteNative(zvcore::UTF16to8(path)); }

} // namespace hbe::fileutils
