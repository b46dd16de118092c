// The application settings facade, and the three settings files through a real start and shut-down.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Preferences/ApplicationSettings.h"
#include "Preferences/SettingsSignals.h"
#include "Preferences/XMLLoader.h"
#include "Startup/Initializer.h"
#include "TempFolders.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/debug/Assert.h"
#include "hbe/AppConstants.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FolderLock.h"

namespace {

using Settings = app::ApplicationSettings;
using zvcore::UTF16String;
namespace fs = std::filesystem;

// Runs the facade over the temporary folders of its base, with all three stores initialised before
// each test and terminated after it. Settings::Get() hands every test the same process-wide
// object, so a test is separated from the one before it only by this pair of steps.
class ApplicationSettingsFacade : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The folders come first because the stores are initialised against them. The XML loader
        // has to be up before any store, and a fatal failure there leaves SetUp early, so
        // GoogleTest skips the test body but still calls TearDown.
        hvtest::IsolatedFolders::SetUp();
        ASSERT_TRUE(app::XMLLoader::Load());
        for (int s = 0; s < 3; ++s)
            settings.Initialize(true, Settings::SettingsFileSpecifier(s), nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the stores end while the XML loader is loaded and their folders
        // are in place.
        for (int s = 0; s < 3; ++s)
            settings.Terminate(Settings::SettingsFileSpecifier(s), false);
        app::XMLLoader::Unload();
        hvtest::IsolatedFolders::TearDown();
    }

    Settings& settings = Settings::Get();
};

// Every entry point that takes a specifier has to refuse one out of range in its own way: false, a
// null signal or an empty name, each with a failed check counted.
TEST_F(ApplicationSettingsFacade, InvalidSpecifiersAreReportedAndTouchNothing)
{
    // Valid specifiers run from 0 to 2, so these are the nearest values on either side.
    for (int bad : {-1, 3}) {
        const auto specifier = Settings::SettingsFileSpecifier(bad);
        // The count belongs to the process and keeps growing, so only the difference from this
        // reading means anything.
        const uint64_t before = zvcore::debug::FailedCheckCount();
        int value = 4;
        zvcore::oUTF16StringStream out;
        EXPECT_FALSE(settings.SetValue<int>(u"Root.Prefs", u"X", 1, nullptr, specifier));
        EXPECT_FALSE(settings.GetValue<int>(u"Root.Prefs", u"X", value, specifier));
        EXPECT_EQ(settings.GetSectionChangedSignal(u"Root.Prefs", specifier), nullptr);
        EXPECT_EQ(settings.GetSettingsAboutToBeCommittedSignal(specifier), nullptr);
        EXPECT_EQ(settings.GetCommitFilename(specifier), u"");
        EXPECT_FALSE(settings.ViewSuspendedSignals(out, specifier));
        EXPECT_FALSE(settings.CommitSettingsToFile(specifier));
        // One failed check for each of the seven calls above. A call added to or taken from this
        // block changes the 7.
        EXPECT_EQ(zvcore::debug::FailedCheckCount(), before + 7);
        EXPECT_EQ(value, 4);
    }
    int unused = 0;
    // The value 1 sent to a bad specifier must not have landed in a valid store, as it would if
    // the specifier were clamped to 0 or 2.
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(settings.GetValue<int>(u"Root.Prefs", u"X", unused, Settings::SettingsFileSpecifier(s)));
    // The refused commit created no file, and neither did initialising the three stores in SetUp.
    EXPECT_TRUE(fs::is_empty(PrefsDir()));
}

// A key keeps the type it was first stored with, and the same section and key in another store are
// a separate entry.
TEST_F(ApplicationSettingsFacade, TypedValuesKeepTheirTypePerFile)
{
    const auto file = Settings::NonExportableSettingsFile;
    bool flag = true;
    // A missing key gives false and leaves the output as it was, so callers can put their default
    // in it beforehand.
    EXPECT_FALSE(settings.GetValue<bool>(u"Root.Test", u"Never", flag, file));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(settings.SetValue<double>(u"Root.Test", u"Power", -4.5, nullptr, file));
    int asInt = 9;
    // Power is stored as a double, so writing it as int is refused, not converted. The read as
    // double below still finds -4.5, which shows that the refused write changed nothing.
    EXPECT_FALSE(settings.SetValue<int>(u"Root.Test", u"Power", 1, nullptr, file));
    EXPECT_FALSE(settings.GetValue<int>(u"Root.Test", u"Power", asInt, file));
    EXPECT_EQ(asInt, 9);
    double power = 0;
    EXPECT_TRUE(settings.GetValue<double>(u"Root.Test", u"Power", power, file));
    EXPECT_EQ(power, -4.5);
    EXPECT_FALSE(settings.GetValue<double>(u"Root.Test", u"Power", power, Settings::ApplicationSettingsFile));
}

// Changes made under a suspender send nothing themselves. At the end of its scope at most one
// notification goes out, and whether it does depends on the suspender's notify flag.
TEST_F(ApplicationSettingsFacade, SuspenderHoldsNotificationsForItsScope)
{
    int sender = 0;
    std::vector<void*> senders;
    // The slot writes to a local vector while the signal belongs to the process-wide settings, so
    // the connection must end with this test. The scoped connection sees to that.
    boost::signals2::scoped_connection c =
        settings.GetSectionChangedSignal(u"Root.Prefs.Media", Settings::ApplicationSettingsFile)
            ->connect([&](void* s) { senders.push_back(s); });
    {
        app::ApplicationSettingsSignalSuspender hold(u"Root.Prefs.Media", false, &sender,
                                                     Settings::ApplicationSettingsFile);
        settings.SetValue<int>(u"Root.Prefs.Media", u"a", 1, nullptr, Settings::ApplicationSettingsFile);
        settings.SetValue<int>(u"Root.Prefs.Media", u"b", 2, nullptr, Settings::ApplicationSettingsFile);
        EXPECT_TRUE(settings.IsSignalingSuspended(u"Root.Prefs.Media", Settings::ApplicationSettingsFile));
        // Asks for the notification at the end of the scope. The suspender was built with false,
        // and the second block below shows what happens when that is left alone.
        hold.SetNotifyChangedFlag(true);
    }
    // Two values changed, yet there is one call, and it carries the suspender's sender, not the
    // null one passed to SetValue.
    EXPECT_EQ(senders, std::vector<void*>{&sender});
    {
        app::ApplicationSettingsSignalSuspender hold(u"Root.Prefs.Media", false, &sender,
                                                     Settings::ApplicationSettingsFile);
        settings.SetValue<int>(u"Root.Prefs.Media", u"a", 3, nullptr, Settings::ApplicationSettingsFile);
    }
    // The value went from 1 to 3 without a notification because the flag stayed false, so the
    // count is still the 1 from the first block.
    EXPECT_EQ(senders.size(), 1u);
    EXPECT_FALSE(settings.IsSignalingSuspended(u"Root.Prefs.Media", Settings::ApplicationSettingsFile));
}

// The two documents written here differ only in their version attribute, so the version alone
// decides between refusal and loading.
TEST_F(ApplicationSettingsFacade, MachineSpecificStoreReadsOnlyVersionOne)
{
    const fs::path path = PrefsDir() / "MachineSpecificSettings.xml";
    const auto file = Settings::MachineSpecificSettingsFile;
    hvtest::WriteFile(path, "<Section label=\"Root\" version=\"2\"><Section label=\"Prefs\">"
                            "<KeyVal Key=\"k\" Type=\"int32\">5</KeyVal></Section></Section>");
    EXPECT_FALSE(settings.LoadSettingsFromFile(file));
    hvtest::WriteFile(path, "<Section label=\"Root\" version=\"1\"><Section label=\"Prefs\">"
                            "<KeyVal Key=\"k\" Type=\"int32\">5</KeyVal></Section></Section>");
    EXPECT_TRUE(settings.LoadSettingsFromFile(file));
    int k = 0;
    EXPECT_TRUE(settings.GetValue<int>(u"Root.Prefs", u"k", k, file));
    EXPECT_EQ(k, 5);
}

// The module's own start-up and shut-down over temporary folders.
class SettingsFilesThroughStartup : public hvtest::IsolatedFolders {
protected:
    // One whole life of the module: start, then shut-down, with callbacks that ignore the text
    // given to the first and answer true to the second. Tests put files in place before it and
    // look at what is left on disk after it.
    void Run(unsigned flags)
    {
        app::Initializer initializer;
        initializer.Initialize(flags, [](const UTF16String&) {}, [](const std::string&) { return true; });
        initializer.Terminate();
    }
    std::string Read(const char* name) const { return hvtest::ReadFile(PrefsDir() / name); }
};

TEST_F(SettingsFilesThroughStartup, BothFlagValuesWriteTheThreeFilesWithTheirSchemas)
{
    for (unsigned flags : {0u, 1u}) {
        // Each pass has to create its files itself. Without this the second pass could find those
        // of the first, and the folder goes too, so start-up must cope with its absence.
        fs::remove_all(PrefsDir());
        Run(flags);
        EXPECT_NE(Read("ApplicationSettings.xml").find("version=\"32\""), std::string::npos) << flags;
        EXPECT_NE(Read("NonExportableSettings.xml").find("version=\"10\""), std::string::npos) << flags;
        EXPECT_NE(Read("MachineSpecificSettings.xml").find("version=\"1\""), std::string::npos) << flags;
    }
}

TEST_F(SettingsFilesThroughStartup, StoredValuesSurviveTheNextStart)
{
    hvtest::WriteFile(PrefsDir() / "ApplicationSettings.xml",
                      "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section label=\"Multitrack\">"
                      "<KeyVal Key=\"PanPower\" Type=\"double\">-4.5</KeyVal></Section></Section></Section>");
    Run(app::Initializer::kReadStoredState);
    EXPECT_NE(Read("ApplicationSettings.xml").find("-4.5"), std::string::npos);
}

// Without "read stored state" the stores start empty; they do not write that empty state over the
// files they did not read.
TEST_F(SettingsFilesThroughStartup, StartWithoutStoredStateLeavesExistingFilesAlone)
{
    const std::string stored = "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\">"
                               "<KeyVal Key=\"k\" Type=\"int32\">5</KeyVal></Section></Section>";
    hvtest::WriteFile(PrefsDir() / "ApplicationSettings.xml", stored);
    Run(0);
    // Compared byte for byte, so even a rewrite with the same values in another layout would fail
    // here.
    EXPECT_EQ(Read("ApplicationSettings.xml"), stored);
    // A start that does read the file finds the key and keeps it through its own shut-down, so the
    // earlier run without stored state cost nothing.
    Run(app::Initializer::kReadStoredState);
    EXPECT_NE(Read("ApplicationSettings.xml").find("Key=\"k\""), std::string::npos);
}

// A file that can't be parsed leaves its store without the user's values. Writing that store at
// shut-down would destroy what might still be recovered by hand, so the file has to stay as it is.
TEST_F(SettingsFilesThroughStartup, DamagedApplicationSettingsSurviveStartAndShutDownUnchanged)
{
    // Cut off inside a closing tag, as by an interrupted write. PanPower is still legible in the
    // text, but the document is not well-formed.
    const std::string damaged = "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\">"
                                "<KeyVal Key=\"PanPower\" Type=\"double\">-4.5</KeyVal></Sect";
    hvtest::WriteFile(PrefsDir() / "ApplicationSettings.xml", damaged);
    Run(app::Initializer::kReadStoredState);
    EXPECT_EQ(Read("ApplicationSettings.xml"), damaged);
    EXPECT_FALSE(fs::exists(PrefsDir() / "ApplicationSettings.xml.bak"));
    // The other files were fine to write.
    EXPECT_NE(Read("NonExportableSettings.xml").find("version=\"10\""), std::string::npos);
}

} // namespace

namespace {

// Every problem the settings report during a run, as "kind: file name: reason".
struct SettingsProblems {
    std::vector<std::string> lines;
    // Declared after the lines, so it is destroyed before them and no report can reach a vector
    // that is gone.
    boost::signals2::scoped_connection connection;
    // Build this before the run it watches, since start-up itself reports problems. The slot holds
    // this object's address, so the object must stay where it was constructed.
    SettingsProblems()
        : connection(Settings::Get().GetSettingsFileProblemSignal().connect(
              [this](app::SettingsFileProblem problem, const UTF16String& path, const std::string& reason) {
                  // Indexed by the enum's numeric value, so the words must stay in the order of
                  // SettingsFileProblem, with one for each value.
                  static const char* const kinds[] = {"damaged", "unreadable", "unwritable", "in use", "unusable"};
                  lines.push_back(std::string(kinds[static_cast<int>(problem)]) + ": " +
                                  fs::path(zvcore::UTF16to8(path)).filename().string() + ": " + reason);
              }))
    {
    }
    bool Has(const std::string& start) const
    {
        // A search from the end limited to position 0 matches only at the start of the line, so a
        // test can leave out the tail of a reason.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }
};

const std::string kStoredPanPower = "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section "
                                    "label=\"Multitrack\"><KeyVal Key=\"PanPower\" Type=\"double\">-4.5</KeyVal>"
                                    "</Section></Section></Section>";

} // namespace

// Two processes on one preferences folder: the second one reads it and writes nothing into it,
// and says so; its changes are reported as not saved.
TEST_F(SettingsFilesThroughStartup, ASecondProcessOnTheFolderWritesNothingThere)
{
    hvtest::WriteFile(PrefsDir() / "ApplicationSettings.xml", kStoredPanPower);
    SettingsProblems problems;
    {
        // The test plays the other process by taking the lock on the same folder. The lock lasts
        // to the end of this block, so it covers both the start and the shut-down of the
        // initializer.
        zvcore::filesupport::FolderLock other(zvcore::filesupport::Dir(zvcore::UTF8to16(PrefsDir().string())),
                                              u".lock");
        ASSERT_TRUE(other.IsHeld());
        app::Initializer initializer;
        initializer.Initialize(app::Initializer::kReadStoredState, [](const UTF16String&) {},
                               [](const std::string&) { return true; });
        EXPECT_FALSE(Settings::Get().HoldsPreferencesFolder());
        double power = 0;
        // Being without the lock does not stop the stored values from being read.
        EXPECT_TRUE(Settings::Get().GetValue<double>(u"Root.Prefs.Multitrack", u"PanPower", power,
                                                     Settings::ApplicationSettingsFile));
        EXPECT_EQ(power, -4.5);
        // The change is accepted in memory and returns true. That it is not saved only comes out
        // through the problem signal.
        EXPECT_TRUE(Settings::Get().SetValue<double>(u"Root.Prefs.Multitrack", u"PanPower", -6.0, nullptr,
                                                     Settings::ApplicationSettingsFile));
        initializer.Terminate();
        EXPECT_EQ(Read("ApplicationSettings.xml"), kStoredPanPower);
        EXPECT_FALSE(fs::exists(PrefsDir() / "NonExportableSettings.xml"));
        EXPECT_FALSE(fs::exists(PrefsDir() / "EffectPresets.xml"));
        ASSERT_FALSE(problems.lines.empty());
        // The folder's own report comes first and names the folder, not a file. The order of the
        // later reports is left open, which is why the next check searches for its line.
        EXPECT_EQ(problems.lines.front(), "in use: " + PrefsDir().filename().string() + ": another process is using it");
        EXPECT_TRUE(
            problems.Has("unwritable: ApplicationSettings.xml: another process is using the preferences folder"));
    }
    // Once the folder is free the next run holds it and writes as usual.
    problems.lines.clear();
    Run(app::Initializer::kReadStoredState);
    EXPECT_TRUE(problems.lines.empty());
    EXPECT_NE(Read("NonExportableSettings.xml").find("version=\"10\""), std::string::npos);
}

// Saves killed before their rename leave temporary files; the next start clears exactly those
// away, and only while it holds the folder.
TEST_F(SettingsFilesThroughStartup, LeftoversOfInterruptedSavesGoAtTheNextStart)
{
    // A leftover's name is a dot, the settings file's name, ".~hvsave" and 16 hexadecimal digits.
    const char* const leftovers[] = {".ApplicationSettings.xml.~hvsave0123456789abcdef",
                                     ".EffectPresets.xml.~hvsavefedcba9876543210"};
    // Near misses that must be kept: the first lacks the leading dot, the second is unrelated, and
    // the third has 4 digits instead of 16.
    const char* const others[] = {"ApplicationSettings.xml.~hvsave0123456789abcdef", "notes.txt",
                                  ".ApplicationSettings.xml.~hvsave0123"};
    for (const char* name : leftovers)
        hvtest::WriteFile(PrefsDir() / name, "half a file");
    for (const char* name : others)
        hvtest::WriteFile(PrefsDir() / name, "keep");
    {
        zvcore::filesupport::FolderLock other(zvcore::filesupport::Dir(zvcore::UTF8to16(PrefsDir().string())),
                                              u".lock");
        // This start finds the folder locked, so it must not clear anything.
        Run(app::Initializer::kReadStoredState);
        for (const char* name : leftovers)
            EXPECT_TRUE(fs::exists(PrefsDir() / name)) << name; // perhaps the other process's save
    }
    Run(app::Initializer::kReadStoredState);
    for (const char* name : leftovers)
        EXPECT_FALSE(fs::exists(PrefsDir() / name)) << name;
    for (const char* name : others)
        EXPECT_TRUE(fs::exists(PrefsDir() / name)) << name;
}

// The shared machine-specific file is read the way the user's own files are.
TEST_F(SettingsFilesThroughStartup, TheSharedMachineSpecificFileRefusesADocumentType)
{
    const fs::path shared = CommonDir() / zvcore::UTF16to8(hbe::AppConstants::GetCompanyName()) /
                            zvcore::UTF16to8(hbe::AppConstants::GetAppName()) /
                            zvcore::UTF16to8(hbe::AppConstants::GetPrefsVersion()) / "MachineSpecificSettings.xml";
    // Expanded, the value would be 100 references of 10,000 characters each, a million characters
    // from a file of little more than 10,000. The version is 1, which this store accepts, so the
    // refusal comes from the document type alone.
    std::string bomb = "<!DOCTYPE Section [<!ENTITY w \"" + std::string(10000, 'w') + "\">]>"
                       "<Section label=\"Root\" version=\"1\"><Section label=\"P\"><KeyVal Key=\"k\" Type=\"string\">";
    for (int i = 0; i < 100; ++i)
        bomb += "&w;";
    bomb += "</KeyVal></Section></Section>";
    hvtest::WriteFile(shared, bomb);
    SettingsProblems problems;
    Run(app::Initializer::kReadStoredState);
    EXPECT_EQ(problems.lines,
              std::vector<std::string>{"damaged: MachineSpecificSettings.xml: line 1: it has a document type declaration, "
                                       "which no file of ours has"});
    EXPECT_EQ(hvtest::ReadFile(shared), bomb);
}

namespace {

// Keys of child sections are not added to the parent: Root.Prefs.Count has A and B and gives 2,
// while C counts only for Child. A section that does not exist in the asked store gives 0.
TEST_F(ApplicationSettingsFacade, ASectionCountsItsOwnKeysOnly)
{
    constexpr auto file = Settings::ApplicationSettingsFile;
    ASSERT_TRUE(settings.SetValue<int>(u"Root.Prefs.Count", u"A", 1, nullptr, file));
    ASSERT_TRUE(settings.SetValue<bool>(u"Root.Prefs.Count", u"B", true, nullptr, file));
    ASSERT_TRUE(settings.SetValue<int>(u"Root.Prefs.Count.Child", u"C", 3, nullptr, file));
    const struct {
        const char16_t* section;
        Settings::SettingsFileSpecifier specifier;
        size_t count;
    } rows[] = {
        {u"Root.Prefs.Count", file, 2},
        {u"Root.Prefs.Count.Child", file, 1},
        {u"Root.Prefs.Missing", file, 0},
        {u"Root.Prefs.Count", Settings::NonExportableSettingsFile, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(settings.GetKeyCount(r.section, r.specifier), r.count) << zvcore::UTF16to8(r.section);
    // Taking A away leaves B, so the count goes from 2 to 1.
    ASSERT_TRUE(settings.RemoveKey(u"Root.Prefs.Count", u"A", nullptr, file));
    EXPECT_EQ(settings.GetKeyCount(u"Root.Prefs.Count", file), 1u);
}

} // namespace
