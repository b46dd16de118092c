/*
 * Types prefs commands into the console and compares the exact text and outcome that come back. A
 * line runs through the command registry to a prefs handler, which reads or changes the settings
 * store or its XML file; several tests then look at the store or the file directly, so a correct
 * answer with a wrong effect still fails. The fixture builds folders, store, registry and commands
 * anew for each test. Within a test the lines share that state, so their order matters.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "ConsoleTranscript.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PrefsConsoleMgr.h"
#include "Preferences/SettingsSignals.h"
#include "Preferences/XMLLoader.h"
#include "TempFolders.h"

using hvtest::ExpectTranscript;
using hvtest::RunLine;
using hvtest::TranscriptRow;
// A typed line the registry reports as failed (a failure answer or a usage line).
constexpr auto kFails = hvtest::Outcome::Failed;
using Settings = app::ApplicationSettings;

namespace {

// The nested labels form the dotted path Root.Prefs.Time that the commands take. One int32 and one
// string key are enough to show both answer styles: the type is printed after the number but not
// after the string.
const char* const kSettingsFile =
    "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section label=\"Time\">"
    "<KeyVal Key=\"CurrentFormat\" Type=\"int32\">1</KeyVal>"
    "<KeyVal Key=\"Name\" Type=\"string\">Bars and beats</KeyVal>"
    "</Section></Section></Section>";

// Gives each test its own folders and the same two starting keys, so a value set, removed or
// committed by one test is not seen by the next.
class PrefsConsole : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(app::XMLLoader::Load());
        // The file has to be in place before the store is initialized, because the tests expect
        // its values without issuing a load first.
        hvtest::WriteFile(PrefsDir() / "ApplicationSettings.xml", kSettingsFile);
        Settings::Get().Initialize(true, Settings::ApplicationSettingsFile, nullptr);
        // The registry comes up before the prefs commands, which are registered in it.
        zvcore::console::Initialize();
        app::PrefsConsoleMgr::Get().Initialize();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: commands before the registry that lists them,
        // the store before the XML loader, and the folders last.
        app::PrefsConsoleMgr::Get().Terminate();
        zvcore::console::Terminate();
        Settings::Get().Terminate(Settings::ApplicationSettingsFile, false);
        app::XMLLoader::Unload();
        hvtest::IsolatedFolders::TearDown();
    }

    std::string Value(const char16_t* section, const char16_t* key)
    {
        zvcore::UTF16String value, type;
        if (!Settings::Get().GetValueAsString(section, key, value, type, Settings::ApplicationSettingsFile))
            return "<none>";
        return zvcore::UTF16to8(value + u":" + type);
    }
};

} // namespace

TEST_F(PrefsConsole, RegistersTheEightCommandsInOrder)
{
    std::vector<zvcore::UTF16String> names = zvcore::console::CommandRegistry::GetCommandNames();
    // The registry also lists "help", which is not a prefs command. Erasing it keeps the order of
    // the other names, and the vector comparison below checks that order as well as the names.
    names.erase(std::remove(names.begin(), names.end(), u"help"), names.end());
    const std::vector<zvcore::UTF16String> expected = {u"prefs.commit",   u"prefs.systems",   u"prefs.load",
                                                       u"prefs.getvalue", u"prefs.setvalue",  u"prefs.removekey",
                                                       u"prefs.view",     u"prefs.signal"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(zvcore::console::CommandRegistry::GetHelp(u"prefs.systems"), u"prefs.systems - Lists available prefs systems.");
}

TEST_F(PrefsConsole, UsageLinesAndUnknownSystems)
{
    // A wrong word count is answered with the usage line before the system name matters. Only
    // prefs.systems tolerates an extra word here; prefs.commit refuses one. For an unknown system,
    // commit and load print two lines, the reason and then the failure, while getvalue and signal
    // print just the reason.
    const TranscriptRow rows[] = {
        {u"prefs.systems", u"Prefs systems: ApplicationSettings\r\n"},
        {u"prefs.systems whatever", u"Prefs systems: ApplicationSettings\r\n"},
        {u"prefs.commit", u"prefs.commit <prefs system>\r\n", kFails},
        {u"prefs.commit ApplicationSettings extra", u"prefs.commit <prefs system>\r\n", kFails},
        {u"prefs.load", u"prefs.load <prefs system>\r\n", kFails},
        {u"prefs.getvalue ApplicationSettings Root.Prefs.Time", u"prefs.getvalue <prefs system> <section> <key>\r\n",
         kFails},
        // Two blanks end the count early.
        {u"prefs.getvalue ApplicationSettings  Root.Prefs.Time CurrentFormat",
         u"prefs.getvalue <prefs system> <section> <key>\r\n", kFails},
        {u"prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat",
         u"prefs.setvalue <prefs system> <section> <key> <value> <valuetypename:optional>\r\n", kFails},
        {u"prefs.removekey ApplicationSettings Root.Prefs.Time", u"prefs.removekey <prefs system> <section> <key>\r\n",
         kFails},
        {u"prefs.view ApplicationSettings", u"prefs.view <prefs system> <section>\r\n", kFails},
        {u"prefs.signal off", u"prefs.signal <on/off/view> <prefs system> <section>\r\n", kFails},
        {u"prefs.signal on ApplicationSettings", u"prefs.signal <on/off/view> <prefs system> <section>\r\n", kFails},
        // The system name is compared exactly.
        {u"prefs.commit applicationsettings",
         u"applicationsettings is not a known prefs system!\r\napplicationsettings failed to commit.\r\n", kFails},
        {u"prefs.load Other", u"Other is not a known prefs system!\r\nOther failed to load.\r\n", kFails},
        {u"prefs.getvalue applicationsettings Root.Prefs.Time CurrentFormat",
         u"applicationsettings is not a known prefs system!\r\n", kFails},
        {u"prefs.signal view NonExportableSettings", u"NonExportableSettings is not a known prefs system!\r\n", kFails},
    };
    ExpectTranscript(rows);
}

TEST_F(PrefsConsole, GetsSetsAndRemovesValues)
{
    // The rows build on each other. Fresh is refused while it has no type to borrow, is created
    // once int32 is given, and from then on refuses double. Name is changed, removed, and removed
    // again. Reordering rows changes the answers.
    const TranscriptRow rows[] = {
        {u"prefs.getvalue ApplicationSettings Root.Prefs.Time CurrentFormat", u"CurrentFormat = 1 (of type int32)\r\n"},
        {u"prefs.getvalue ApplicationSettings Root.Prefs.Time Name", u"Name = Bars and beats\r\n"},
        {u"prefs.getvalue ApplicationSettings Root.Prefs.Time Missing",
         u"Cannot get value for ApplicationSettings's Root.Prefs.Time Missing.\r\n", kFails},
        // The stored type is used when none is given.
        {u"prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat 3",
         u"Successfully set CurrentFormat = 3 (of type int32)\r\n"},
        {u"prefs.setvalue ApplicationSettings Root.Prefs.Time Name Timecode", u"Successfully set Name = Timecode\r\n"},
        {u"prefs.setvalue ApplicationSettings Root.Prefs.Time Fresh 7",
         u"Cannot guess valueTypeName because this key does not exist currently in settings. Please specify the "
         u"valueTypeName.\r\n", kFails},
        {u"prefs.setvalue ApplicationSettings Root.Prefs.Time Fresh 7 int32",
         u"Successfully set Fresh = 7 (of type int32)\r\n"},
        // A key is written with the type it already has, or not at all.
        {u"prefs.setvalue ApplicationSettings Root.Prefs.Time Fresh 7 double",
         u"Cannot set value for ApplicationSettings's Root.Prefs.Time Fresh.\r\n", kFails},
        {u"prefs.removekey ApplicationSettings Root.Prefs.Time Name",
         u"Successfully removed Name from Root.Prefs.Time.\r\n"},
        // The store counts an absent key in a present section as removed; a missing section is not.
        {u"prefs.removekey ApplicationSettings Root.Prefs.Time Name",
         u"Successfully removed Name from Root.Prefs.Time.\r\n"},
        {u"prefs.removekey ApplicationSettings Root.Prefs.Nowhere Name",
         u"Cannot find ApplicationSettings's Root.Prefs.Nowhere Name.\r\n", kFails},
    };
    ExpectTranscript(rows);
    // CurrentFormat holds the 3 written without a type and is still int32. Fresh keeps int32,
    // which shows that the refused double write left it untouched.
    EXPECT_EQ(Value(u"Root.Prefs.Time", u"CurrentFormat"), "3:int32");
    EXPECT_EQ(Value(u"Root.Prefs.Time", u"Fresh"), "7:int32");
    EXPECT_EQ(Value(u"Root.Prefs.Time", u"Name"), "<none>");
}

TEST_F(PrefsConsole, ViewsASection)
{
    // Viewing a parent lists its child section in brackets without descending to the keys. The
    // rule stays at 45 dashes in both views although the titles differ in length, 38 and 43
    // characters.
    EXPECT_EQ(RunLine(u"prefs.view ApplicationSettings Root.Prefs"),
              "\r\nView of ApplicationSettings Root.Prefs\r\n" + std::string(45, '-') + "\r\n[Time]\r\n");
    EXPECT_EQ(RunLine(u"prefs.view ApplicationSettings Root.Prefs.Time"),
              "\r\nView of ApplicationSettings Root.Prefs.Time\r\n" + std::string(45, '-') +
                  "\r\nCurrentFormat = 1 (of type int32)\r\nName = Bars and beats\r\n");
}

TEST_F(PrefsConsole, SignalingIsSuspendedAndResumed)
{
    int notified = 0;
    // The scoped connection ends with the test body, so the listener cannot be called after the
    // counter it captures by reference is gone.
    boost::signals2::scoped_connection connection =
        Settings::Get()
            .GetSectionChangedSignal(u"Root.Prefs.Time", Settings::ApplicationSettingsFile)
            ->connect([&](void*) { ++notified; });

    // The on/off word is matched without regard to case and echoed in lower case, so "OFF" answers
    // "off". Switching off twice is not a failure, and "view" needs no section. A set on a
    // suspended section still writes the value and only adds a warning to the answer.
    const TranscriptRow rows[] = {
        {u"prefs.signal OFF ApplicationSettings Root.Prefs.Time", u"Signaling for Root.Prefs.Time is now off.\r\n"},
        {u"prefs.signal off ApplicationSettings Root.Prefs.Time", u"Signaling for Root.Prefs.Time is already off!\r\n"},
        {u"prefs.signal view ApplicationSettings", u"Sections with Suspended Signals:\r\nRoot.Prefs.Time\r\n"},
        {u"prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat 2",
         u"Successfully set CurrentFormat = 2 (of type int32) WARNING: SECTION'S SIGNALING IS SUSPENDED!\r\n"},
    };
    ExpectTranscript(rows);
    // The set above succeeded, yet the listener has heard nothing.
    EXPECT_EQ(notified, 0);
    // Any word but "off" makes the section active, and resuming tells the listeners.
    EXPECT_EQ(RunLine(u"prefs.signal Yes ApplicationSettings Root.Prefs.Time"),
              "Signaling for Root.Prefs.Time is now yes.\r\n");
    // The change made during suspension arrives as one notification at the moment of resuming.
    EXPECT_EQ(notified, 1);
    // "Yes" has already resumed the section, so "on" finds nothing to change.
    EXPECT_EQ(RunLine(u"prefs.signal on ApplicationSettings Root.Prefs.Time"),
              "Signaling for Root.Prefs.Time is already on!\r\n");
    // Words after the system name are ignored by "view", and an empty list is printed as "None."
    EXPECT_EQ(RunLine(u"prefs.signal view ApplicationSettings ignored"), "Sections with Suspended Signals:\r\nNone.\r\n");
}

TEST_F(PrefsConsole, CommitsAndLoadsTheFile)
{
    // The later steps depend on this value being set, so a failure stops the test here.
    ASSERT_EQ(RunLine(u"prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat 5"),
              "Successfully set CurrentFormat = 5 (of type int32)\r\n");
    EXPECT_EQ(RunLine(u"prefs.commit ApplicationSettings"), "ApplicationSettings successfully committed.\r\n");
    // The starting file holds 1, so the element text 5 can only have come from the commit.
    // Including the angle brackets keeps the search from matching a digit elsewhere.
    EXPECT_NE(hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml").find(">5<"), std::string::npos);

    // Loading replaces what is in memory with the file.
    ASSERT_EQ(RunLine(u"prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat 9"),
              "Successfully set CurrentFormat = 9 (of type int32)\r\n");
    // The 9 was never committed, so a load that really rereads the file must bring back 5.
    EXPECT_EQ(RunLine(u"prefs.load ApplicationSettings"), "ApplicationSettings successfully loaded.\r\n");
    EXPECT_EQ(Value(u"Root.Prefs.Time", u"CurrentFormat"), "5:int32");

    // A damaged file does not load.
    hvtest::WriteFile(PrefsDir() / "ApplicationSettings.xml", "<Section label=\"Root\"");
    // The opening tag is cut off before its closing bracket, so the file is not well-formed XML.
    EXPECT_EQ(RunLine(u"prefs.load ApplicationSettings", kFails), "ApplicationSettings failed to load.\r\n");
}

// A section deeper than a settings file may nest is refused when it is set, so that the file
// can still be committed afterwards (a tree that deep could never be written again).
TEST_F(PrefsConsole, ASectionTooDeepToWriteIsRefusedAndCommitsGoOnWorking)
{
    // Appending ".d" 1100 times to Root makes a path of 1101 levels.
    std::u16string section = u"Root";
    for (int i = 0; i < 1100; ++i)
        section += u".d";
    EXPECT_EQ(RunLine(u"prefs.setvalue ApplicationSettings " + section + u" Key 1 int32", kFails),
              "Cannot set value for ApplicationSettings's " + zvcore::UTF16to8(section) + " Key.\r\n");
    // An ordinary set and commit must work after the refusal; had any part of the deep path stayed
    // in the tree, the commit would show it.
    EXPECT_EQ(RunLine(u"prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat 2"),
              "Successfully set CurrentFormat = 2 (of type int32)\r\n");
    EXPECT_EQ(RunLine(u"prefs.commit ApplicationSettings"), "ApplicationSettings successfully committed.\r\n");
    EXPECT_NE(hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml").find(">2<"), std::string::npos);
}
