// The module's built-in self-test suites, run through the test registry as the host runs them,
// with the application folder laid out as an installation lays it out.

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Localization/Locales.h"
#include "Localization/StringDictionaryInstance.h"
#include "Localization/private/LocaleState.h"
#include "Preferences/XMLLoader.h"
#include "TempFolders.h"
#include "TestSigner.h"
#include "kpxsign/KPXSignLib.h"
#include "Diagnostics/FolderSignature.h"
#include "Tests/ModuleTestSuite.h"
#include "zvcore/threads/Threads.h"
#include "zvunittesting/UnitTesting.h"

namespace fs = std::filesystem;

namespace {

using hvtest::signing::Identity;

const char kTestKey[] = "$$$/HvApplication/LocStringTests/DictionaryTest1=Dictionary Test 1";

class SelfTestSuites : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        hvtest::InstallShippedResources(AppDir());
        Forget();
        // The obfuscation rules apply on the main thread only.
        zvcore::threads::RegisterMainThread();
        app::RegisterModuleTestSuite();
        zvunittesting::Initialize();
    }
    void TearDown() override
    {
        zvunittesting::Terminate();
        Forget();
        hvtest::IsolatedFolders::TearDown();
    }

    static void Forget()
    {
        app::ResetStringDictionary(app::GetStringDictionaryInstance());
        app::localization::ForgetCurrentLocale();
    }

    // The user runs the program in Spanish, and start-up loaded what it trusts: with `signed` the
    // Spanish folder carries the maker's signature (under trust anchors of the test's own) and its
    // texts are in use, else start-up refused it and the texts are English.
    void UseSpanish(bool signedFolder)
    {
        hvtest::WriteFile(PrefsDir() / "locale.txt", "es_ES");
        if (signedFolder) {
            const Identity maker = Identity::MakeIssued(root_, {{"C", std::string(kpxsign::MakerCountryCode2())},
                                                                {"O", std::string(kpxsign::MakerCompanyName())}});
            hvtest::signing::SignFolder(AppDir() / "Resources" / "dict" / "es_ES", maker);
        }
        const fs::path anchors = TempFolder() / "anchors.pem";
        fs::create_directories(TempFolder());
        Identity::WritePem(anchors, {&root_});
        anchors_.emplace(KPXSIGN_TRUST_ANCHORS_VARIABLE, anchors.string());
        ASSERT_EQ(app::LoadTrustedHvDictionaries(),
                  signedFolder ? app::TrustedDictionaryLoad::Loaded : app::TrustedDictionaryLoad::Untrusted);
        ASSERT_EQ(Text(), signedFolder ? u"Prueba de diccionario 1" : u"Dictionary Test 1");
    }
    Identity root_ = Identity::MakeRoot({{"CN", "Test Root"}});
    std::optional<hvtest::ScopedEnvironment> anchors_;

    static std::u16string Text() { return app::GetStringDictionaryInstance().GetLocalizedString(kTestKey); }

    struct Run {
        bool passed;
        size_t passedCount;
        size_t failedCount;
        std::vector<std::string> failures;
        std::vector<std::string> trace;
    };

    static Run RunTest(const std::string& path)
    {
        Run run{};
        zvunittesting::TestContext context([&](const std::string& line) { run.failures.push_back(line); },
                                           [&](const std::string& line) { run.trace.push_back(line); });
        run.passed = zvunittesting::TestRegistry::RunTest(path, context);
        run.passedCount = context.PassedCount();
        run.failedCount = context.FailedCount();
        return run;
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& text)
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(SelfTestSuites, EverySuiteOfThisStagePassesWithAllItsCases)
{
    const struct {
        const char* path;
        size_t cases;
    } suites[] = {
        {"HvApplication.TelvoObfuscatorTests", 4},
        {"HvApplication.LocStringTests", 6},
        {"HvApplication.PListComparisonTests", 7},
        {"HvApplication.SerializationTests", 1},
    };
    for (const auto& suite : suites) {
        const Run run = RunTest(suite.path);
        EXPECT_TRUE(run.passed) << suite.path << ": " << (run.failures.empty() ? "" : run.failures.front());
        EXPECT_EQ(run.passedCount, suite.cases) << suite.path;
        EXPECT_EQ(run.failedCount, 0u) << suite.path;
    }
}

TEST_F(SelfTestSuites, PropertyListCasesRunInTheirOrder)
{
    std::unique_ptr<zvunittesting::Test> module(app::CreateModuleTestSuite());
    auto* suite = dynamic_cast<zvunittesting::TestSuite*>(
        static_cast<zvunittesting::TestSuite*>(module.get())->FindTest("PListComparisonTests"));
    ASSERT_NE(suite, nullptr);
    const char* expected[] = {"IdenticalLists", "CopiedLists",     "EmptyLists", "NonIdenticalLists",
                              "AllTypes",       "ConvolutedLists", "ArrayInList"};
    ASSERT_EQ(suite->GetTestCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(suite->GetTest(i)->GetName(), expected[i]);
}

TEST_F(SelfTestSuites, DictionariesLoadAndTheUsersTextsComeBack)
{
    UseSpanish(true);
    const Run run = RunTest("HvApplication.LocStringTests");
    EXPECT_TRUE(run.passed) << (run.failures.empty() ? "" : run.failures.front());
    // English has no file: its path is empty, and saying so is no failure.
    EXPECT_TRUE(Contains(run.trace, "Dictionary file not found: ")) << "the en_US step";
    EXPECT_EQ(Text(), u"Prueba de diccionario 1");
    // The copy under a folder named by the Japanese text is gone again.
    EXPECT_FALSE(fs::exists(TempFolder() / "\xE8\xBE\x9E\xE6\x9B\xB8\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 1"));
    EXPECT_TRUE(Contains(run.trace, "ja_JP")) << "the installed locales are listed";
}

TEST_F(SelfTestSuites, AFailedCaseStillPutsTheUsersDictionaryBack)
{
    UseSpanish(true);
    fs::remove_all(AppDir() / "Resources" / "dict" / "de_DE");
    const Run run = RunTest("HvApplication.LocStringTests.DictionaryLoading");
    EXPECT_FALSE(run.passed);
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_EQ(run.failures[0].rfind("FAILED HvApplication.LocStringTests.DictionaryLoading: bLoaded "
                                    "(app::LocStringTests::DictionaryLoading, ",
                                    0),
              0u)
        << run.failures[0];
    EXPECT_EQ(Text(), u"Prueba de diccionario 1");
}

// Start-up refused the unsigned Spanish dictionary: the suite loads the dictionaries it needs
// itself, and leaves the texts as start-up had them, in English.
TEST_F(SelfTestSuites, AnUnsignedDictionaryStartUpRefusedStaysOutAfterTheSuite)
{
    UseSpanish(false);
    const Run run = RunTest("HvApplication.LocStringTests");
    EXPECT_TRUE(run.passed) << (run.failures.empty() ? "" : run.failures.front());
    EXPECT_EQ(run.passedCount, 6u);
    EXPECT_EQ(Text(), u"Dictionary Test 1");
}

TEST_F(SelfTestSuites, EachDictionaryCasePassesAloneAsInTheSuite)
{
    for (const bool signedFolder : {false, true}) {
        SCOPED_TRACE(signedFolder ? "signed" : "unsigned");
        UseSpanish(signedFolder);
        for (const char* name : {"DictionaryLoading", "AppendDictionary", "VerifyStringFromKey", "TestLoadFromUnicodePath"}) {
            const Run run = RunTest(std::string("HvApplication.LocStringTests.") + name);
            EXPECT_TRUE(run.passed) << name << ": " << (run.failures.empty() ? "" : run.failures.front());
            EXPECT_EQ(Text(), signedFolder ? u"Prueba de diccionario 1" : u"Dictionary Test 1") << name;
        }
        Forget();
        anchors_.reset();
    }
}

TEST_F(SelfTestSuites, ADictionaryTextThatIsNoSingleFolderNameIsRefused)
{
    // A damaged or planted Japanese dictionary whose text would lead outside the temporary folder.
    const fs::path file = AppDir() / "Resources" / "dict" / "ja_JP" / "vdictionary_HV_ja_JP.dat";
    hvtest::WriteFile(file, "\"$$$/HvApplication/LocStringTests/DictionaryTest1=../\xE8\xBE\x9E\xE6\x9B\xB8\"\n");
    const Run run = RunTest("HvApplication.LocStringTests.TestLoadFromUnicodePath");
    EXPECT_FALSE(run.passed);
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_NE(run.failures[0].find(": isSinglePathComponent : Unusable folder name from the dictionary! ("),
              std::string::npos)
        << run.failures[0];
    EXPECT_FALSE(fs::exists(TempFolder().parent_path() / "\xE8\xBE\x9E\xE6\x9B\xB8"));
}

TEST_F(SelfTestSuites, SettingsRoundTripThroughTheTestSettingsFile)
{
    const bool loadedBefore = app::XMLLoader::IsLoaded();
    // The file lies in the user's own folder of the temporary folder.
    const fs::path file = TempFolder() / ("Halvern-" + std::to_string(::getuid())) / "test_settings.xml";
    ASSERT_FALSE(fs::exists(file));
    const Run first = RunTest("HvApplication.SerializationTests");
    EXPECT_TRUE(first.passed) << (first.failures.empty() ? "" : first.failures.front());
    EXPECT_EQ(app::XMLLoader::IsLoaded(), loadedBefore);
    const std::string written = hvtest::ReadFile(file);
    for (const char* value : {"MyValue1", "MyValue2", "MyValue3", "MyValue4", "MyValue5"})
        EXPECT_NE(written.find(value), std::string::npos) << value;

    // A file that cannot be written: the commit fails, and the loader is still as it was.
    fs::remove(file);
    fs::create_directory(file);
    const Run blocked = RunTest("HvApplication.SerializationTests");
    EXPECT_FALSE(blocked.passed);
    ASSERT_EQ(blocked.failures.size(), 1u);
    EXPECT_NE(blocked.failures[0].find(": app::TestSettings::CommitPrefs() (app::SerializationTests::WriteAndReadTestSettings, "),
              std::string::npos)
        << blocked.failures[0];
    EXPECT_EQ(app::XMLLoader::IsLoaded(), loadedBefore);
}

TEST_F(SelfTestSuites, TheLoaderStaysLoadedWhenItWasLoadedBefore)
{
    ASSERT_TRUE(app::XMLLoader::Load());
    EXPECT_TRUE(RunTest("HvApplication.SerializationTests").passed);
    EXPECT_TRUE(app::XMLLoader::IsLoaded());
    app::XMLLoader::Unload();
}

} // namespace
