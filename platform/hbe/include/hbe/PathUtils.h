#pragma once
// Folder paths: trailing separators and hidden entries. The separator is "/"; an empty path
// stays empty.

#include "zvcore/UTF16String.h"

namespace hbe::pathutils {

/// The path ending in one separator: `path` itself when it already ends in one.
zvcore::UTF16String AddTrailingSlashIfNeeded(const zvcore::UTF16String& path);
/// The path without its trailing separator: `path` itself when it does not end in one.
zvcore::UTF16String RemoveTrailingSlash(const zvcore::UTF16String& path);

/// True when the last name of `path` (trailing separators aside) begins with a dot, this
/// platform's mark of a hidden file or folder. The root and the empty path are not hidden.
bool IsHidden(const zvcore::UTF16String& path);

} // namespace hbe::pathutils
