#pragma once
// The host's view of the media browser: one folder listed as the browser lists it, every entry
// with the texts of its columns.

#include <string>

#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// Lists the folder `path` (UTF-8) with its files and their media data, as a directory node's run
/// gathers them, and prints a line of column titles, then one line per entry with the texts of
/// its columns, separated by tabs; a sub-folder's name ends in "/". False, after saying why on
/// standard error, when the folder does not exist or its listing did not complete. Main thread,
/// with the module up.
bool BrowseFolder(const std::string& path, zvcore::UTF16OutputStream& out);

} // namespace hvhost
