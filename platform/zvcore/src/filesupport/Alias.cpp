#include "zvcore/filesupport/Alias.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace zvcore::filesupport {

bool ResolveIfAlias(const File& file, File& target, Dir& targetDir, bool& isDirectory, bool)
{
    if (file.IsEmpty())
        return false;
    struct stat st;
    if (::lstat(file.NativePath().c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    // realpath follows the whole chain and fails on a dangling link or a loop.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.NativePath().c_str(), nullptr), &std::free);
    if (!resolved || ::stat(resolved.get(), &st) != 0)
        return false;
    const std::string path(resolved.get());
    const UTF16String wide = UTF8to16(path);
    if (UTF16to8(wide) != path)
        return false; // a target no UTF-16 path could name again
    isDirectory = S_ISDIR(st.st_mode);
    if (isDirectory)
        targetDir = Dir(wide);
    else
        target = File(wide);
    return true;
}

} // namespace zvcore::filesupport
