#pragma once
// The replacement character for characters a file name cannot hold, from the preferences.

#include "zvcore/UTF16String.h"

namespace app::filenames {

/// The first character of "IllegalFilenameReplacementChar" in "Root.Prefs.Data" of the application
/// settings; "-" when the key is absent, NUL when its text is empty.
char16_t GetReplacementCharacter();

} // namespace app::filenames
