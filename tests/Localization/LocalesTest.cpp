#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Diagnostics/FolderSignature.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "Localization/LocString.h"
#include "Localization/Locales.h"
#include "Localization/StringDictionaryInstance.h"
#include "Localization/private/LocaleState.h"
#include "FreshLocalization.h"
#include "TestSigner.h"
#include "WatchedFifo.h"
#include "kpxsign/KPXSignLib.h"
#include "zvcore/UTF16String.h"
#include "zvcore/config/ProductCode.h"
#include "zvcore/debug/Trace.h"

namespace fs = std::filesystem;

namespace {

std::string Narrow(const zvcore::UTF16String& s) { return zvcore::UTF16to8(s); }

class Locales : public hvtest::FreshLocalization {
protected:
    fs::path DictionaryFile(const std::string& locale) const
    {
        return AppDir() / "Resources" / "dict" / locale /
               ("vdictionary_" + Narrow(zvcore::config::GetProductCode()) + "_" + locale + ".dat");
    }

    void InstallDictionary(const std::string& locale)
    {
        dorvix_private::DictionaryImpl d(true);
        const std::u16string text = u"Audioger\u00E4t";
        d.AddEntry("/app/Initializer/AudioDeviceState", text.data(), uint32_t(text.size()));
        std::ostringstream out;
        d.Save(out, true, nullptr);
        hvtest::WriteFile(DictionaryFile(locale), out.str());
    }
};

// Collects trace lines for the life of the object.
struct TraceLines : zvcore::debug::TraceHandler {
    TraceLines() : previous(zvcore::debug::InstallMasterTraceHandler(this))
    {
        zvcore::debug::EnableTraceChannel("HvLog.Startup");
    }
    ~TraceLines() override
    {
        zvcore::debug::InstallMasterTraceHandler(previous);
        zvcore::debug::DisableTraceChannel("HvLog.Startup");
    }
    void HandleTrace(const std::string& line) override { text += line; }
    zvcore::debug::TraceHandler* previous;
    std::string text;
};

} // namespace

TEST_F(Locales, PreferenceFileGivesTheCurrentLocale)
{
    struct Case {
        std::string content;
        const char16_t* locale;
    } cases[] = {
        {"de_DE", u"de_DE"},
        {"fr_CA", u"fr_FR"},     // regional variants share a dictionary
        {"en_GB", u"en_US"},
        {"es_MX", u"es_ES"},
        {"nl_NL", u"en_US"},     // installed but not supported
        {"ja_JPxyz", u"ja_JP"},  // only five bytes are read
        {std::string("de\0\0\0", 5), u"en_US"},
        {"de", u"en_US"},        // shorter than a code
        {"DE_de", u"en_US"},     // exact comparison
        {"", u"en_US"},
    };
    for (const Case& c : cases) {
        app::localization::ForgetCurrentLocale();
        hvtest::WriteFile(PrefsDir() / "locale.txt", c.content);
        EXPECT_EQ(app::GetLocalePref(), c.locale) << c.content;
        EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "locale.txt"), c.content);  // reading writes nothing
    }
}

// A FIFO named like the preference file or a dictionary would block an ordinary open for ever.
TEST_F(Locales, SpecialFilesAreRefusedWithoutWaiting)
{
    hvtest::WatchedFifo preference(PrefsDir() / "locale.txt");
    app::localization::ForgetCurrentLocale();
    EXPECT_EQ(app::GetLocalePref(), u"en_US");
    hvtest::WatchedFifo dictionary(DictionaryFile("fr_FR"));
    EXPECT_FALSE(app::LoadLocalizedDictionary(zvcore::UTF8to16(dictionary.Path().string())));
    EXPECT_FALSE(preference.WasOpened());
    EXPECT_FALSE(dictionary.WasOpened());
}

TEST_F(Locales, FirstRunTakesTheApplicationFoldersChoice)
{
    hvtest::WriteFile(AppDir() / "locale.txt", "ja_JP");
    EXPECT_EQ(app::GetLocalePref(), u"ja_JP");
    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "locale.txt"), "ja_JP");

    app::localization::ForgetCurrentLocale();
    fs::remove(PrefsDir() / "locale.txt");
    fs::remove(AppDir() / "locale.txt");
    EXPECT_EQ(app::GetLocalePref(), u"en_US");
    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "locale.txt"), "en_US");
}

TEST_F(Locales, SetLocalePrefWritesTheCodeItWasGiven)
{
    app::SetLocalePref(u"fr_CA");
    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "locale.txt"), "fr_CA");
    EXPECT_EQ(app::GetLocalePref(), u"fr_FR");
    app::SetLocalePref(u"xx_YY");
    EXPECT_EQ(app::GetLocalePref(), u"en_US");
    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "locale.txt"), "xx_YY");
    // Once set, the locale does not follow the file.
    hvtest::WriteFile(PrefsDir() / "locale.txt", "de_DE");
    EXPECT_EQ(app::GetLocalePref(), u"en_US");
}

TEST_F(Locales, DictionaryPlaces)
{
    const std::string resources = (AppDir() / "Resources").string();
    EXPECT_EQ(Narrow(app::GetDictionaryPath()), resources + "/dict");
    EXPECT_EQ(app::GetDictionaryPathForLocale(u"en_US"), u"");
    EXPECT_EQ(app::GetHalvernDictionaryPathForLocale(u"en_US"), u"");
    EXPECT_EQ(Narrow(app::GetDictionaryPathForLocale(u"de_DE")), resources + "/dict/de_DE");
    EXPECT_EQ(Narrow(app::GetHalvernDictionaryPathForLocale(u"de_DE")), DictionaryFile("de_DE").string());
    EXPECT_EQ(app::GetMissingLocaleResourceErrorMessage(), u"Missing locale error");
    EXPECT_EQ(app::GetUnsupportedLocaleErrorMessage(), u"Unsupported system locale error");
}

TEST_F(Locales, InstalledLocales)
{
    const std::vector<const char*> locales = app::GetInstalledApplicationLocales();
    ASSERT_EQ(locales.size(), 27u);
    EXPECT_STREQ(locales.front(), "en_US");
    EXPECT_STREQ(locales[25], "uk_UA");
    EXPECT_EQ(locales.back(), nullptr);
    EXPECT_EQ(app::GetInstalledApplicationLocales(), locales);
}

TEST_F(Locales, LoadHvDictionaries)
{
    // English needs no dictionary.
    {
        TraceLines trace;
        EXPECT_TRUE(app::LoadHvDictionaries());
        EXPECT_EQ(trace.text, "");
    }
    EXPECT_EQ(app::GetLocString("$$$/app/Initializer/AudioDeviceState=Audio Device"), u"Audio Device");

    app::SetLocalePref(u"de_DE");
    {
        TraceLines trace;
        EXPECT_FALSE(app::LoadHvDictionaries());  // not installed
        EXPECT_NE(trace.text.find("Unable to load Halvern localized string dictionary."), std::string::npos);
    }
    InstallDictionary("de_DE");
    TraceLines trace;
    EXPECT_TRUE(app::LoadHvDictionaries());
    EXPECT_NE(trace.text.find("<HvLog.Startup> <5> Loading localized Hv dictionary...\r\n"), std::string::npos);
    EXPECT_NE(trace.text.find("Loading localized Hv dictionary completed.\r\n"), std::string::npos);
    EXPECT_EQ(trace.text.find("Unable"), std::string::npos);
    EXPECT_EQ(app::GetLocString("$$$/app/Initializer/AudioDeviceState=Audio Device"), u"Audioger\u00E4t");
}

TEST_F(Locales, DictionarySignature)
{
    InstallDictionary("fr_FR");
    EXPECT_FALSE(app::ValidateDictionarySignature(u"en_US"));  // no folder to check
    EXPECT_FALSE(app::ValidateDictionarySignature(u"fr_FR"));  // not signed
    EXPECT_FALSE(app::ValidateDictionarySignature(u"de_DE"));  // no folder

    std::optional<std::string> saved;
    if (const char* old = std::getenv(KPXSIGN_TRUST_ANCHORS_VARIABLE))
        saved = old;
    using hvtest::signing::Identity;
    const Identity root = Identity::MakeRoot({{"CN", "Test Root"}});
    const fs::path anchors = TempFolder() / "anchors.pem";
    Identity::WritePem(anchors, {&root});
    ::setenv(KPXSIGN_TRUST_ANCHORS_VARIABLE, anchors.c_str(), 1);
    const Identity maker = Identity::MakeIssued(
        root, {{"C", std::string(kpxsign::MakerCountryCode2())}, {"O", std::string(kpxsign::MakerCompanyName())}});
    hvtest::signing::SignFolder(DictionaryFile("fr_FR").parent_path(), maker);
    EXPECT_TRUE(app::ValidateDictionarySignature(u"fr_FR"));
    hvtest::WriteFile(DictionaryFile("fr_FR"), "changed");
    EXPECT_FALSE(app::ValidateDictionarySignature(u"fr_FR"));
    if (saved)
        ::setenv(KPXSIGN_TRUST_ANCHORS_VARIABLE, saved->c_str(), 1);
    else
        ::unsetenv(KPXSIGN_TRUST_ANCHORS_VARIABLE);
}
