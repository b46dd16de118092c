#pragma once
// Localised texts. A key is "$$$/area/name=Default text" (optionally wrapped in parentheses); the
// numbered placeholders "@0".."@9" come back untouched for the caller to fill.

#include "zvcore/UTF16String.h"

namespace app {

/// The text for a key in the user's language; a null key gives an empty text. Safe on any thread.
zvcore::UTF16String GetLocString(const char* key);

} // namespace app
