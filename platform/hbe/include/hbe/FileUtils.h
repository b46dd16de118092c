#pragma once
// Deleting files the back end was told to delete (recovery files, peak files): only ever a file or
// a symbolic link, never a folder, whatever the path names.

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {
class File;
}

namespace hbe::fileutils {

/// Removes the file or symbolic link at the path (a link itself, not what it points to). False,
/// touching nothing, when nothing is there, when the path names a folder, or when the removal
/// fails.
bool DeleteAFile(const zvcore::filesupport::File& file);
bool DeleteAFile(const zvcore::UTF16String& path);

} // namespace hbe::fileutils
