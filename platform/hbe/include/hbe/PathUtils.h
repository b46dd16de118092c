#pragma once
// Trailing separators of folder paths. The separator is "/"; an empty path stays empty.

#include "zvcore/UTF16String.h"

namespace hbe::pathutils {

/// The path ending in one separator: `path` itself when it already ends in one.
zvcore::UTF16String AddTrailingSlashIfNeeded(const zvcore::UTF16String& path);
/// The path without its trailing separator: `path` itself when it does not end in one.
zvcore::UTF16String RemoveTrailingSlash(const zvcore::UTF16String& path);

} // namespace hbe::pathutils
