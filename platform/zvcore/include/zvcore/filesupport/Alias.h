#pragma once
// Alias files. On this platform an alias is a symbolic link.

#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace zvcore::filesupport {

/// When `file` is itself a symbolic link whose chain ends at an existing folder or file, sets
/// `isDirectory` and the matching target (`targetDir` for a folder, `target` for anything else;
/// the other is left as it was) to the end of the chain and returns true. A file that is no link,
/// a dangling link and a link loop give false, with the outputs untouched.
/// `allowInteraction` is for aliases that may need the user (to mount a volume, say); links never
/// do, so it changes nothing here.
bool ResolveIfAlias(const File& file, File& target, Dir& targetDir, bool& isDirectory, bool allowInteraction);

} // namespace zvcore::filesupport
