#pragma once
// Which languages' content folders must be signed.

#include "zvcore/UTF16String.h"

namespace zvcore {

/// True when content for the locale (a code such as "fr_FR") must carry the maker's signature
/// before it is used. Only "en_US", whose texts are built into the program and which has no
/// content folder, needs none; every other code, including one that is not a valid locale code,
/// does, so that nothing unknown is trusted unsigned.
bool DoesLanguageRequireSigning(const UTF16String& locale);

} // namespace zvcore
