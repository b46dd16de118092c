#pragma once
// The language the application runs in, as a locale code ("en_US").

#include "zvcore/UTF16String.h"

namespace zvcore {

class Locale {
public:
    /// "en_US" until the application sets its language. Thread-safe.
    static UTF16String ApplicationLangauge();
    static void SetApplicationLanguage(const UTF16String& locale);
};

} // namespace zvcore
