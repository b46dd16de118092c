/*
 * Decides which UI language the process uses and loads the string dictionary for it. The locale
 * code lives in one global behind a mutex; the first GetLocalePref fills it from a small
 * preference file, and SetLocalePref changes both. The path builders turn a code into a dictionary
 * folder and file name, with an empty path standing for the default locale, which needs no
 * dictionary. LoadHvDictionaries feeds that path to the module's dictionary, and
 * LoadTrustedHvDictionaries puts a signature check in front of it.
 */
#include "Localization/Locales.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>

#include "Constants/ModuleConstants.h"
#include "Diagnostics/FolderSignature.h"
#include "Localization/StringDictionaryInstance.h"
#include "Localization/private/LocaleState.h"
#include "zvcore/LanguageSigning.h"
#include "zvcore/config/ProductCode.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/RegularFileReader.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvcore/utility/FileUtils.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;

// The locale codes are this long; the preference file holds one and nothing else.
constexpr size_t kLocaleCodeLength = 5;

// String literals, so the pointers GetInstalledApplicationLocales hands out stay valid for the
// whole process.
const char* const kInstalledLocales[] = {
    "en_US", "en_GB", "de_DE", "es_ES", "es_MX", "fr_CA", "fr_FR", "it_IT", "ja_JP",
    "ko_KR", "pt_BR", "zh_CN", "ca_CA", "nl_NL", "zh_TW", "sv_SE", "cs_CZ", "pl_PL",
    "ru_RU", "tr_TR", "en_AE", "en_IL", "fr_MA", "da_DK", "hu_HU", "uk_UA"};

// Regional variants that share a dictionary language.
const std::pair<const char16_t*, const char16_t*> kRegionalMapping[] = {
    {u"en_GB", u"en_US"}, {u"fr_CA", u"fr_FR"}, {u"es_MX", u"es_ES"}};

// The current locale; empty until first set. Guarded so that any thread may ask for it.
std::mutex gLocaleMutex;
UTF16String gCurrentLocale;

// The caller holds gLocaleMutex. An unsupported code, an empty one included, becomes the default,
// so the global does not stay empty and GetLocalePref will not read the files again. A supported
// "fr_CA" ends as "fr_FR".
void SetCurrentLocale(const UTF16String& code)
{
    const bool supported = std::find(kSupportedLocales.begin(), kSupportedLocales.end(), code) != kSupportedLocales.end();
    UTF16String locale = supported ? code : kDefaultLocale;
    // No language on the right of the table also stands on the left, so at most one mapping
    // applies and the order of the pairs does not matter.
    for (const auto& [regional, language] : kRegionalMapping)
        if (locale == regional)
            locale = language;
    gCurrentLocale = locale;
}

File LocaleFile(const Dir& folder) { return File(folder, kLocaleFileName); }

// The first five bytes, up to a NUL among them; "en_US" when they cannot be read.
UTF16String ReadLocaleFile(const File& file)
{
    // Stays in force when the file does not open or holds fewer than five bytes.
    std::string code = zvcore::UTF16to8(kDefaultLocale);
    // Only a regular file is read; a FIFO in its place is refused without waiting on it.
    zvcore::filesupport::RegularFileReader in(file.NativePath());
    // The extra zero byte ends the text for strlen when all five bytes are filled.
    char block[kLocaleCodeLength + 1] = {};
    size_t got = 0;
    // A read may deliver less than asked, say 2 bytes and then 3, so reading goes on until five
    // are there, the file ends or an error comes.
    while (in.IsOpen() && got < kLocaleCodeLength) {
        const long long n = in.Read(block + got, kLocaleCodeLength - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got == kLocaleCodeLength)
        code.assign(block, std::strlen(block));
    return zvcore::UTF8to16(code);
}

void WriteLocaleFile(const File& file, const UTF16String& code)
{
    try {
        zvcore::filesupport::SafeSave save(file);
        const std::string bytes = zvcore::UTF16to8(code);
        std::ofstream out(save.GetTempFile().NativePath(), std::ios::out | std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so a full disk may show only here; the stream is
        // therefore tested after it, and a failed write is not committed.
        out.close();
        if (out)
            save.Commit();
    } catch (const std::exception&) {
        // The choice still holds for this run.
    }
}

// Needs gLocaleMutex held by the caller. The file receives the code as asked for, not the mapped
// one: "fr_CA" is stored as such while the current locale is "fr_FR", and the mapping is applied
// again at the next read.
void SetLocalePrefLocked(const UTF16String& locale)
{
    SetCurrentLocale(locale);
    const File file = LocaleFile(Dir::PrefDir());
    if (!file.Exists()) {
        try {
            file.Create();
        } catch (const std::exception&) {
            // The current locale is already set by now, so the choice holds for this run although
            // it is not saved.
            return;
        }
    }
    WriteLocaleFile(file, locale);
}

} // namespace

void localization::ForgetCurrentLocale()
{
    std::lock_guard<std::mutex> lock(gLocaleMutex);
    gCurrentLocale.clear();
}

UTF16String GetLocalePref()
{
    std::lock_guard<std::mutex> lock(gLocaleMutex);
    if (!gCurrentLocale.empty())
        return gCurrentLocale;
    UTF16String code = kDefaultLocale;
    const File user = LocaleFile(Dir::PrefDir());
    if (user.Exists()) {
        code = ReadLocaleFile(user);
    } else {
        // The first run takes the installer's choice, or English, into the user's preferences.
        const File installed = LocaleFile(Dir::AppDir());
        if (installed.Exists())
            code = ReadLocaleFile(installed);
        // The Locked form is required: the mutex is already held here and is not recursive, so
        // SetLocalePref would block on it.
        SetLocalePrefLocked(code);
    }
    SetCurrentLocale(code);
    return gCurrentLocale;
}

void SetLocalePref(const UTF16String& locale)
{
    std::lock_guard<std::mutex> lock(gLocaleMutex);
    SetLocalePrefLocked(locale);
}

std::vector<const char*> GetInstalledApplicationLocales()
{
    std::vector<const char*> locales(std::begin(kInstalledLocales), std::end(kInstalledLocales));
    // The list ends with a null pointer for callers that walk it without a length; size() counts
    // it too.
    locales.push_back(nullptr);
    return locales;
}

UTF16String GetDictionaryPath()
{
    return zvcore::utility::FileUtils::BuildPathSpec(zvcore::filesupport::commondirs::ResourcesDir().FullPath(),
                                                     kDictionaryFolderName);
}

UTF16String GetDictionaryPathForLocale(const UTF16String& locale)
{
    if (locale == kDefaultLocale)
        return {};
    return zvcore::utility::FileUtils::BuildPathSpec(GetDictionaryPath(), locale);
}

UTF16String GetHalvernDictionaryPathForLocale(const UTF16String& locale)
{
    if (locale == kDefaultLocale)
        return {};
    // The product code is the first argument and the locale the second; the other eight stay empty
    // and fill the array up to the count passed below.
    const UTF16String args[10] = {zvcore::config::GetProductCode(), locale};
    const UTF16String name = zvcore::utility::ReplaceInString(kDictionaryFileNamePattern, args, 10);
    return zvcore::utility::FileUtils::BuildPathSpec(GetDictionaryPathForLocale(locale), name);
}

// False for the default locale, which has no folder to verify.
bool ValidateDictionarySignature(const UTF16String& locale)
{
    const UTF16String folder = GetDictionaryPathForLocale(locale);
    return !folder.empty() && kpxsign::VerifyFolderSignature(Dir(folder));
}

bool LoadHvDictionaries()
{
    const UTF16String path = GetHalvernDictionaryPathForLocale(GetLocalePref());
    if (path.empty())
        return true;
    static const zvcore::debug::TraceChannel loading("HvLog.Startup", 5);
    loading("Loading localized Hv dictionary...");
    const bool loaded = LoadLocalizedDictionary(path);
    if (!loaded) {
        static const zvcore::debug::TraceChannel failed("HvLog.Startup", 5);
        failed("Unable to load Halvern localized string dictionary.");
    }
    static const zvcore::debug::TraceChannel completed("HvLog.Startup", 5);
    completed("Loading localized Hv dictionary completed.");
    return loaded;
}

// The signature is checked before anything is loaded, and only for a file that exists: a missing
// dictionary therefore ends as Failed, not as Untrusted.
TrustedDictionaryLoad LoadTrustedHvDictionaries()
{
    const UTF16String locale = GetLocalePref();
    const UTF16String path = GetHalvernDictionaryPathForLocale(locale);
    if (path.empty())
        return TrustedDictionaryLoad::NotNeeded;
    // Content in another language is trusted only with the maker's signature on its folder.
    if (zvcore::DoesLanguageRequireSigning(locale) && File(path).Exists() && !ValidateDictionarySignature(locale))
        return TrustedDictionaryLoad::Untrusted;
    return LoadHvDictionaries() ? TrustedDictionaryLoad::Loaded : TrustedDictionaryLoad::Failed;
}

UTF16String GetMissingLocaleResourceErrorMessage() { return u"Missing locale error"; }

UTF16String GetUnsupportedLocaleErrorMessage() { return u"Unsupported system locale error"; }

} // namespace app
