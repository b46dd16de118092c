/*
 * Loads shipped dictionary files into the one string dictionary the module shares and checks what
 * a known key looks up to. A case empties that dictionary, has AppendDictionaryFromFullPath load a
 * file into it, and compares the text from LookUp with an expected or a bogus one. The four cases
 * that do this open a RestoreScope before their first reset and end with its Restore(), because
 * the dictionary outlives the case. The last two cases read the installed locales and two error
 * messages and reset or load nothing themselves.
 */
#include "Tests/LocStringTests.h"

#include <string>
#include <vector>

#include "Localization/Locales.h"
#include "Localization/StringDictionaryInstance.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/FileUtils.h"
#include "zvunittesting/UnitTesting.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::utility::FileUtils;

const UTF16String kDefaultLocale = u"en_US";
const UTF16String kGermanLocale = u"de_DE";
const UTF16String kSpanishLocale = u"es_ES";
const UTF16String kJapaneseLocale = u"ja_JP";

// en_US is the odd one out: DictionaryLoading expects no file to load for it, as English text
// comes from the defaults inside the keys.
const UTF16String kTestedLocales[] = {u"de_DE", u"en_US", u"es_ES", u"fr_FR", u"it_IT",
                                      u"ja_JP", u"ko_KR", u"pt_BR", u"zh_CN"};

// The part before '=' names the entry; the part after it is the text a lookup gives when the
// dictionary lacks the key. kTestValue_Default repeats that text, so the two have to change
// together.
const std::string kTestKey = "$$$/HvApplication/LocStringTests/DictionaryTest1=Dictionary Test 1";
const UTF16String kTestValue_Default = u"Dictionary Test 1";
// This and kTestKey stand above kBogusKey because objects at namespace scope in one source file
// are initialised in the order of their definitions, and kBogusKey is built from both. It ends in
// "=BOGUS VALUE" where kTestKey ends in "=Dictionary Test 1".
const std::string kBogusDefaultValue = "BOGUS VALUE";
// The test key with a default text no dictionary holds: it looks up to "BOGUS VALUE" exactly
// when the dictionary lacks the key.
const std::string kBogusKey = kTestKey.substr(0, kTestKey.find('=') + 1) + kBogusDefaultValue;
// Has to match the entry in the es_ES dictionary exactly, as AppendDictionary compares for
// equality.
const UTF16String kAppTestValue_es_ES = u"Prueba de diccionario 1";

UTF16String LookUp(const std::string& key) { return GetStringDictionaryInstance().GetLocalizedString(key.c_str()); }

void ResetDictionary() { ResetStringDictionary(GetStringDictionaryInstance()); }

void TraceLine(zvunittesting::TestContext& context, const std::string& line)
{
    // Flushed line by line, so what was traced is already handed on if a later step ends the
    // process.
    context.TraceOut() << line << "\r\n" << std::flush;
}

bool ContainsNonAscii(const UTF16String& text)
{
    // ASCII ends at 127. A character stored as a surrogate pair counts too, since both halves are
    // 0xD800 or above. An empty text gives false.
    for (char16_t c : text)
        if (c > 127)
            return true;
    return false;
}

// A text from a dictionary becomes a folder name only when it cannot reach outside the folder it
// is made in.
bool IsSinglePathComponent(const UTF16String& name)
{
    // "a/b", "." and ".." are refused, while "..a" passes as an ordinary name. A NUL is refused
    // because a path handed on as a C string would end there.
    return !name.empty() && name != u"." && name != u".." && name.find(u'/') == UTF16String::npos &&
           name.find(u'\0') == UTF16String::npos;
}

// Puts the user's dictionaries back when a case ends, however it ends. A case that already
// failed keeps its own failure: a restore that fails then only goes to the trace, as a second
// failure thrown while the case unwinds would end the process.
class RestoreScope {
public:
    // Changes nothing yet; it keeps a reference, so the context has to outlive the scope.
    explicit RestoreScope(zvunittesting::TestContext& context) : context_(context) {}
    // A copy would run the restore a second time from its own destructor.
    RestoreScope(const RestoreScope&) = delete;
    RestoreScope& operator=(const RestoreScope&) = delete;

    /// The case's own last step: failures count as the case's.
    void Restore()
    {
        // Set before the call, so that a restore that throws is not tried again by the destructor
        // while the failure travels up.
        done_ = true;
        LocStringTests::RestoreOriginalDictionaries(context_);
    }

    // Does the work only when Restore() was not reached. Destructors are noexcept by default, so
    // an exception leaving this one would end the process even with no other failure under way.
    ~RestoreScope()
    {
        if (done_)
            return;
        try {
            LocStringTests::RestoreOriginalDictionaries(context_);
        } catch (...) {
            static const zvcore::debug::TraceChannel trace("HvLog.Tests", 1);
            trace("LocStringTests: the user's dictionaries could not be restored after a failed case.");
            // Writing to the case's trace can throw as well, hence the second guard inside the
            // handler.
            try {
                TraceLine(context_, "Unable to reload original locale dictionary!");
            } catch (...) {
            }
        }
    }

private:
    zvunittesting::TestContext& context_;
    bool done_ = false;
};

} // namespace

zvunittesting::Test* LocStringTests::CreateSuite()
{
    using Case = zvunittesting::TestCase<LocStringTests>;
    auto* suite = new zvunittesting::TestSuite("LocStringTests");
    suite->AddTest(new Case("DictionaryLoading", &LocStringTests::DictionaryLoading));
    suite->AddTest(new Case("AppendDictionary", &LocStringTests::AppendDictionary));
    suite->AddTest(new Case("VerifyStringFromKey", &LocStringTests::VerifyStringFromKey));
    suite->AddTest(new Case("TestLoadFromUnicodePath", &LocStringTests::TestLoadFromUnicodePath));
    suite->AddTest(new Case("TestInstalledLanguages", &LocStringTests::TestInstalledLanguages));
    suite->AddTest(new Case("TestLocaleErrorMessages", &LocStringTests::TestLocaleErrorMessages));
    return suite;
}

bool LocStringTests::AppendDictionaryFromFullPath(zvunittesting::TestContext& context, const UTF16String& path)
{
    // An empty path counts as a missing file and is not passed to FileExists. The three outcomes
    // differ: true for loaded, false for no file, and a thrown failure for a file that is there
    // but does not load.
    if (!path.empty() && FileUtils::FileExists(path)) {
        const bool bLoaded = LoadLocalizedDictionary(path);
        ZVUT_CHECK_MSG(bLoaded, "Dictionary could not be appended.");
        return true;
    }
    TraceLine(context, "Dictionary file not found: " + zvcore::UTF16to8(path));
    return false;
}

bool LocStringTests::LoadDictionaryForLocale(zvunittesting::TestContext& context, const UTF16String& locale)
{
    // When the locale has no file the result is false and the dictionary stays empty, so lookups
    // then give the default text in the key. Putting the user's dictionary back is left to the
    // caller's RestoreScope.
    const UTF16String path = GetHalvernDictionaryPathForLocale(locale);
    ResetDictionary();
    return AppendDictionaryFromFullPath(context, path);
}

void LocStringTests::RestoreOriginalDictionaries(zvunittesting::TestContext&)
{
    // What start-up had, through start-up's own check and nothing more: a dictionary start-up
    // refused (unsigned) stays out, and English stays empty.
    ResetDictionary();
    const TrustedDictionaryLoad load = LoadTrustedHvDictionaries();
    // For a locale other than en_US, Failed is the one outcome that fails the check; for en_US it
    // is Loaded, since nothing should have been loaded there.
    if (GetLocalePref() != kDefaultLocale) {
        const bool bLoaded = load != TrustedDictionaryLoad::Failed;
        ZVUT_CHECK_MSG(bLoaded, "Unable to reload original locale dictionary!");
    } else {
        const bool bLoaded = load == TrustedDictionaryLoad::Loaded;
        ZVUT_CHECK_MSG(!bLoaded, "Unable to reload original locale dictionary!");
    }
}

void LocStringTests::DictionaryLoading(zvunittesting::TestContext& context)
{
    RestoreScope restore(context);
    for (const UTF16String& locale : kTestedLocales) {
        const UTF16String path = GetHalvernDictionaryPathForLocale(locale);
        // Emptied on each round, so that the dictionaries do not pile up on one another.
        ResetDictionary();
        const bool bLoaded = AppendDictionaryFromFullPath(context, path);
        if (locale == kDefaultLocale)
            ZVUT_CHECK(!bLoaded);
        else
            ZVUT_CHECK(bLoaded);
    }
    // Called explicitly so that a failed restore fails the case; left to the destructor it would
    // only be traced.
    restore.Restore();
}

void LocStringTests::AppendDictionary(zvunittesting::TestContext& context)
{
    RestoreScope restore(context);
    // Spanish is used because its exact translation is known here, which allows a test for
    // equality rather than just for "not the default".
    const bool bLoaded = LoadDictionaryForLocale(context, kSpanishLocale);
    ZVUT_CHECK_MSG(bLoaded, "Unable to load es_ES dictionary for main application.");
    UTF16String dictString = LookUp(kBogusKey);
    ZVUT_CHECK_MSG(dictString == kAppTestValue_es_ES,
                   "Known string was not found in Halvern vernil dictionary BEFORE append!");
    dictString = LookUp(kBogusKey);
    ZVUT_CHECK_MSG(dictString == kAppTestValue_es_ES,
                   "Known string was not found in Halvern vernil dictionary AFTER append!");
    restore.Restore();
}

void LocStringTests::VerifyStringFromKey(zvunittesting::TestContext& context)
{
    RestoreScope restore(context);
    // The user's locale's dictionary, loaded by the case itself: what start-up trusted, or an
    // earlier case left loaded, is no part of the check.
    LoadDictionaryForLocale(context, GetLocalePref());
    // The load's result is not checked because this lookup shows it: with no entry loaded the text
    // is "BOGUS VALUE", which is right for en_US and a failure for other locales.
    UTF16String dictString = LookUp(kBogusKey);
    if (GetLocalePref() == kDefaultLocale)
        ZVUT_CHECK_MSG(dictString == zvcore::utility::AsciiToUTF16(kBogusDefaultValue.c_str()),
                       "Known string was not found in Halvern vernil dictionary!");
    else
        ZVUT_CHECK_MSG(dictString != zvcore::utility::AsciiToUTF16(kBogusDefaultValue.c_str()),
                       "Known string was not found in Halvern vernil dictionary!");

    LoadDictionaryForLocale(context, kDefaultLocale); // leaves the dictionary empty
    // With nothing loaded, the lookup has to fall back to the text after '=', "Dictionary Test 1".
    dictString = LookUp(kTestKey);
    ZVUT_CHECK(dictString == kTestValue_Default);

    LoadDictionaryForLocale(context, kGermanLocale);
    dictString = LookUp(kTestKey);
    // Only traced, not failed. kTestKey carries the English text as its default, so a missing
    // entry and an untranslated one give the same string and cannot be told apart here.
    if (dictString == kTestValue_Default) {
        TraceLine(context, "Warning: GetLocString returned the default English value: " + zvcore::UTF16to8(dictString));
        TraceLine(context, "Key was either not found in " + zvcore::UTF16to8(kGermanLocale) + " or not yet translated!");
    }
    restore.Restore();
}

void LocStringTests::TestLoadFromUnicodePath(zvunittesting::TestContext& context)
{
    RestoreScope restore(context);
    bool bLoaded = LoadDictionaryForLocale(context, kJapaneseLocale);
    ZVUT_CHECK(bLoaded);

    const UTF16String unicodeString1 = LookUp(kBogusKey);
    ZVUT_CHECK(unicodeString1 != zvcore::utility::AsciiToUTF16(kBogusDefaultValue.c_str()));
    // The translated text becomes the folder name below. Without a character above 127 in it, the
    // case would pass without trying a non-ASCII path.
    const bool containsNonAscii = ContainsNonAscii(unicodeString1);
    ZVUT_CHECK(containsNonAscii);
    const bool isSinglePathComponent = IsSinglePathComponent(unicodeString1);
    ZVUT_CHECK_MSG(isSinglePathComponent, "Unusable folder name from the dictionary!");

    // Names a folder inside the temporary directory; Create() then makes it. The copy placed in it
    // is called plain "ja_JP".
    const zvcore::filesupport::Dir folder(zvcore::filesupport::Dir::TempDir(), unicodeString1);
    folder.Create();
    const UTF16String dictionaryUnicodePath = FileUtils::BuildPathSpec(folder.FullPath(), kJapaneseLocale);
    // A file already at this path is loaded as it stands, without a new copy.
    if (!FileUtils::FileExists(dictionaryUnicodePath)) {
        const UTF16String sourceFullPath = GetHalvernDictionaryPathForLocale(kJapaneseLocale);
        ZVUT_CHECK_MSG(zvcore::utility::FileUtils::FileExists(sourceFullPath), "ja_JP dictionary file does not exist!");
        FileUtils::Copy(sourceFullPath, dictionaryUnicodePath);
        ZVUT_CHECK_MSG(zvcore::utility::FileUtils::FileExists(dictionaryUnicodePath),
                       "Unable to copy dictionary to Unicode path!");
    }

    // Emptied first, or the entry from the earlier load would still answer the lookup and hide a
    // failed one.
    ResetDictionary();
    bLoaded = AppendDictionaryFromFullPath(context, dictionaryUnicodePath);
    ZVUT_CHECK_MSG(bLoaded, "Failed to load dictionary from Unicode path!");
    const UTF16String unicodeString2 = LookUp(kBogusKey);
    ZVUT_CHECK(unicodeString2 == unicodeString1);

    restore.Restore();
    // Reached only when the checks above have passed. The file goes before the folder that holds
    // it.
    if (FileUtils::FileExists(dictionaryUnicodePath)) {
        zvcore::filesupport::File(dictionaryUnicodePath).Delete();
        folder.Delete();
    }
}

void LocStringTests::TestInstalledLanguages(zvunittesting::TestContext& context)
{
    std::vector<const char*> installedLocales = GetInstalledApplicationLocales();
    // The list may end in a null entry. It is dropped before the emptiness check, so a list
    // holding nothing but that terminator counts as "No languages installed!".
    if (!installedLocales.empty() && !installedLocales.back())
        installedLocales.pop_back();
    ZVUT_CHECK_MSG(!installedLocales.empty(), "No languages installed!");
    TraceLine(context, "Installed Locales:  ");
    // A null further inside is skipped, as TraceLine builds a std::string and that must not be
    // given a null pointer.
    for (const char* locale : installedLocales)
        if (locale)
            TraceLine(context, locale);
    TraceLine(context, "");
}

void LocStringTests::TestLocaleErrorMessages(zvunittesting::TestContext& context)
{
    // Only blankness is checked; the wording goes to the trace for a person to read.
    UTF16String errMsg = GetMissingLocaleResourceErrorMessage();
    ZVUT_CHECK_MSG(!errMsg.empty(), "Missing locale resource error message is blank!");
    TraceLine(context, "Locale Error Message Check (not a real error, just checking the error string):  ");
    TraceLine(context, zvcore::UTF16to8(errMsg));
    errMsg = GetUnsupportedLocaleErrorMessage();
    ZVUT_CHECK_MSG(!errMsg.empty(), "Unsupported locale error message is blank!");
    TraceLine(context, "Unsupported Locale Message Check (not a real error, just checking the error string):  ");
    TraceLine(context, zvcore::UTF16to8(errMsg));
}

} // namespace app
