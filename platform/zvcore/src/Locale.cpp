/*
 * Keeps one process-wide language code, en_US until set, behind a mutex; reading returns a copy,
 * so no caller holds a reference into the guarded state.
 */
#include "zvcore/Locale.h"

#include <mutex>

namespace zvcore {
namespace {

struct Language {
    std::mutex mutex;
    UTF16String code = u"en_US";
};

Language& TheLanguage()
{
    static Language language;
    return language;
}

} // namespace

UTF16String Locale::ApplicationLangauge()
{
    Language& l = TheLanguage();
    std::lock_guard lock(l.mutex);
    return l.code;
}

void Locale::SetApplicationLanguage(const UTF16String& locale)
{
    Language& l = TheLanguage();
    std::lock_guard lock(l.mutex);
    l.code = locale;
}

} // namespace zvcore
