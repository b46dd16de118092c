#pragma once
// The readable names of the media-import handlers, so a file can name a handler without its
// identifier: a table of handler GUID text and name, which the back end's import host fills when
// it starts. Any thread.

#include <utility>
#include <vector>

#include "zvcore/UTF16String.h"

namespace hvcore::utility {

/// Replaces the table: pairs of handler GUID text and readable name.
void SetHumanReadableMediaHandlers(std::vector<std::pair<zvcore::UTF16String, zvcore::UTF16String>> handlers);

/// The name of the handler whose GUID `handler` spells (in any case, with or without braces).
/// False, leaving `name` alone, for a handler not in the table.
bool TranslateToHumanReadableMediaHandler(const zvcore::UTF16String& handler, zvcore::UTF16String& name);
/// The GUID text of the handler of that name. False, leaving `handler` alone, for an unknown name.
bool TranslateFromHumanReadableMediaHandler(const zvcore::UTF16String& name, zvcore::UTF16String& handler);

} // namespace hvcore::utility
