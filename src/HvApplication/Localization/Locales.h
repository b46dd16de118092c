#pragma once
// The user's locale and the application's dictionary files.
//
// Locale codes are five ASCII characters, "ll_CC". The current locale is one of the supported codes
// after the regional mapping ("en_GB" -> "en_US", "fr_CA" -> "fr_FR", "es_MX" -> "es_ES"); the
// user's choice is kept in "locale.txt" in the preferences folder, with a second "locale.txt" in
// the application folder supplying the first value. English needs no dictionary file.

#include <vector>

#include "zvcore/UTF16String.h"

namespace app {

/// The current locale, read from the preference files on the first call.
zvcore::UTF16String GetLocalePref();
/// Sets the current locale from `locale` (an unsupported code gives "en_US") and writes `locale`
/// itself, unmapped, to the user's "locale.txt". A failure to write is ignored.
void SetLocalePref(const zvcore::UTF16String& locale);

/// The 26 locale codes the application may be installed with, then a null pointer.
std::vector<const char*> GetInstalledApplicationLocales();

/// "dict" in the resources folder.
zvcore::UTF16String GetDictionaryPath();
/// The locale's folder in it; empty for "en_US".
zvcore::UTF16String GetDictionaryPathForLocale(const zvcore::UTF16String& locale);
/// The locale's dictionary file, "vdictionary_<product code>_<locale>.dat" in its folder; empty
/// for "en_US".
zvcore::UTF16String GetHalvernDictionaryPathForLocale(const zvcore::UTF16String& locale);
/// Whether the locale's dictionary folder carries the maker's valid signature. False for "en_US",
/// which has no dictionary folder to check (its texts are built in); whether a language needs a
/// signature at all is zvcore::DoesLanguageRequireSigning's answer, for the caller to ask.
bool ValidateDictionarySignature(const zvcore::UTF16String& locale);

/// Loads the application's dictionary for the current locale. True when it loaded or none is
/// needed; on failure the module goes on with the default texts.
bool LoadHvDictionaries();

/// What LoadTrustedHvDictionaries gave.
enum class TrustedDictionaryLoad {
    NotNeeded, ///< English: its texts are built in
    Loaded,
    Untrusted, ///< a dictionary is there without the maker's valid signature: the texts stay English
    Failed,    ///< the dictionary the locale needs is missing or did not load
};
/// Loads the dictionary of the current locale as start-up does: only when its folder carries the
/// maker's signature, or its language needs none (zvcore::DoesLanguageRequireSigning). Anything
/// that puts start-up's dictionary back goes through this, never past the check.
TrustedDictionaryLoad LoadTrustedHvDictionaries();

/// Fixed English texts for the host (not localised).
zvcore::UTF16String GetMissingLocaleResourceErrorMessage();
zvcore::UTF16String GetUnsupportedLocaleErrorMessage();

} // namespace app
