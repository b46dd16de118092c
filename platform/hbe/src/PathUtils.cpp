/*
 * Edits UTF-16 paths and asks or changes the file system about folders, free space and write
 * access. A ScopedFreeSpace replaces the free-space answer for the whole process and puts the
 * previous state back at its end, so nested ones must end in reverse order.
 */
#include "hbe/PathUtils.h"

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace hbe::pathutils {

zvcore::UTF16String AddTrailingSlashIfNeeded(const zvcore::UTF16String& path)
{
    // An empty path stays empty; a slash would turn it into the root.
    if (path.empty() || path.back() == u'/')
        return path;
    return path + u'/';
}

zvcore::UTF16String RemoveTrailingSlash(const zvcore::UTF16String& path)
{
    // Only one slash goes: "a//" becomes "a/", and "/" becomes empty.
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
    // Looks at the last component, past trailing slashes: in "/a/.b//" end is 5, the slash is at 2
    // and the character at 3 is the dot.
    const size_t slash = path.rfind(u'/', end - 1);
    const size_t start = slash == zvcore::UTF16String::npos ? 0 : slash + 1;
    return path[start] == u'.';
}

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder does not count as a folder.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::string& path, bool createParents)
{
    if (path.empty())
        return false;
    if (IsFolder(path))
        return true;
    if (createParents) {
        const size_t slash = path.find_last_of('/');
        // The recursion stops at an existing folder, at a leading slash or when no slash is left.
        if (slash != std::string::npos && slash > 0 && !MakeFolder(path.substr(0, slash), true))
            return false;
    }
    // Another maker may have won the race: the folder is there either way.
    return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(path));
}

} // namespace

bool CreateADirectory(const zvcore::UTF16String& path, bool createParents)
{
    return MakeFolder(zvcore::UTF16to8(RemoveTrailingSlash(path)), createParents);
}

bool DeleteADirectory(const zvcore::UTF16String& path)
{
    const std::string native = zvcore::UTF16to8(RemoveTrailingSlash(path));
    // rmdir removes empty folders only; one with entries stays and gives false.
    return !native.empty() && IsFolder(native) && ::rmdir(native.c_str()) == 0;
}

namespace {

std::atomic<bool> gFreeSpaceOverridden{false};
std::atomic<uint64_t> gFreeSpace{0};

} // namespace

uint64_t GetFreeSpaceFromPath(const zvcore::UTF16String& path)
{
    if (gFreeSpaceOverridden)
        return gFreeSpace;
    struct statvfs info {};
    if (path.empty() || statvfs(zvcore::UTF16to8(path).c_str(), &info) != 0)
        return 0;
    // Blocks available to unprivileged users times the fragment size, widened first: 1000 blocks
    // of 4096 give 4096000 bytes.
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

ScopedFreeSpace::ScopedFreeSpace(uint64_t bytes) : previousActive_(gFreeSpaceOverridden), previousBytes_(gFreeSpace)
{
    // The value is stored before the flag, so a thread that sees the override on does not read the
    // old number.
    gFreeSpace = bytes;
    gFreeSpaceOverridden = true;
}

ScopedFreeSpace::~ScopedFreeSpace()
{
    gFreeSpace = previousBytes_;
    gFreeSpaceOverridden = previousActive_;
}

bool IsDirectoryWritable(const zvcore::filesupport::Dir& folder)
{
    // Creating an entry needs both write and search permission on the folder.
    return folder.Exists() && ::access(folder.NativePath().c_str(), W_OK | X_OK) == 0;
}

} // namespace hbe::pathutils
