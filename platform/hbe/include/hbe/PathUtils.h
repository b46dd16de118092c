#pragma once
// Folder paths: trailing separators, hidden entries, making and removing folders. The separator
// is "/"; an empty path stays empty.

#include <cstdint>

#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"

namespace hbe::pathutils {

/// The path ending in one separator: `path` itself when it already ends in one.
zvcore::UTF16String AddTrailingSlashIfNeeded(const zvcore::UTF16String& path);
/// The path without its trailing separator: `path` itself when it does not end in one.
zvcore::UTF16String RemoveTrailingSlash(const zvcore::UTF16String& path);

/// True when the last name of `path` (trailing separators aside) begins with a dot, this
/// platform's mark of a hidden file or folder. The root and the empty path are not hidden.
bool IsHidden(const zvcore::UTF16String& path);

/// Makes the folder (and, with `createParents`, the folders above it that are missing). True when
/// the folder exists afterwards, whether made now or before; false for an empty path, a path that
/// names something other than a folder, or a failure.
bool CreateADirectory(const zvcore::UTF16String& path, bool createParents);
/// Removes the folder when it is empty; a folder that holds anything, or a path that is not a
/// folder (a symbolic link to one included), is left alone and gives false.
bool DeleteADirectory(const zvcore::UTF16String& path);

/// The bytes an unprivileged writer may still put on the file system holding `path` (available
/// blocks times the fragment size); 0 when it cannot be asked.
uint64_t GetFreeSpaceFromPath(const zvcore::UTF16String& path);

/// True when `folder` exists and this process may create files in it.
bool IsDirectoryWritable(const zvcore::filesupport::Dir& folder);

/// For a test: while one lives, GetFreeSpaceFromPath answers `bytes` for every path. A nested
/// scope puts the outer figure back on destruction.
class ScopedFreeSpace {
public:
    explicit ScopedFreeSpace(uint64_t bytes);
    ~ScopedFreeSpace();
    ScopedFreeSpace(const ScopedFreeSpace&) = delete;
    ScopedFreeSpace& operator=(const ScopedFreeSpace&) = delete;

private:
    bool previousActive_;
    uint64_t previousBytes_;
};

} // namespace hbe::pathutils
