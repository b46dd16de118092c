#pragma once
// The file operations the XML reader and writer need, in one place.

#include <cstddef>
#include <string>

#include "zvcore/UTF16String.h"

namespace app::xmlfiles {

/// Whether a regular file exists at the path.
bool FileExists(const zvcore::UTF16String& path);

/// The absolute path, as UTF-8, for messages.
std::string FullPath(const zvcore::UTF16String& path);

/// Replaces the file's content with the bytes, through a temporary file in the same folder and a
/// rename, so the old file stays whole when writing fails. On failure returns false and sets
/// `error` to a message naming the target file.
bool SaveWholeFile(const zvcore::UTF16String& path, const void* data, size_t size, std::string& error);

} // namespace app::xmlfiles
