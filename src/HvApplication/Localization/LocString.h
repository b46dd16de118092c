#pragma once
// Localised texts. A key is "$$$/area/name=Default text" (optionally wrapped in parentheses); the
// numbered placeholders "@0".."@9" come back untouched for the caller to fill
// (zvcore::utility::ReplaceInString).

#include "zvcore/UTF16String.h"

namespace app {

/// The text for a key in the user's language: the loaded dictionary's text, else the key's
/// default text, else (no "=") the key itself. A null key gives an empty text. Safe on any thread.
zvcore::UTF16String GetLocString(const char* key);

/// GetLocString with every "@APPNAME" replaced by the application's name.
zvcore::UTF16String GetLocStringWithAppName(const char* key);

} // namespace app
