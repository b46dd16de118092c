/*
 * Requires signing for every locale but exactly en_US, case included.
 */
#include "zvcore/LanguageSigning.h"

namespace zvcore {

bool DoesLanguageRequireSigning(const UTF16String& locale) { return locale != u"en_US"; }

} // namespace zvcore
