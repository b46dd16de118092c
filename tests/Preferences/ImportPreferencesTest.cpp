// Migration of older settings files: schema detection, what each schema takes over, the
// temporary-folder remap, the audio-device conversion, the plug-in folders, and what a failure
// leaves behind.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "zvaudiofilterhost/PluginModuleInfoManager.h"
#include "zvcore/debug/Assert.h"

namespace {

using hvtest::ImportFixture;
using Settings = app::ApplicationSettings;
using Strings = std::vector<std::string>;

// Takes settings files of schemas 32, 31, 30 and 19 through ImportPreferences, plus files that
// must be refused, and checks what ends up in the application settings, the machine settings and
// the audio-device library. A test places its file, imports it, and then looks at results such as
// the detected version, the log and the commit. ImportVSTSettings is a separate second call that
// works on the file Import has read, so it needs a successful Import before it. The device library
// and the VST technology are reached through global access, so the tests compare them with a known
// starting state.
class ImportPreferences : public ImportFixture {
protected:
    // Reads the flag from the device library's user data. The result says whether the flag is
    // there and the reference receives its value, so a caller can tell a stored false from a flag
    // that was never moved.
    bool DeviceFlag(bool& value) const
    {
        return zvaudiodevice::GetUserData()->GetValue(zvaudiodevice::kUserData_UseDocumentSamplerate, value);
    }
};

// The current schema is loaded whole, without conversion lines, so the remap of the temporary
// folder is the one entry in the log.
TEST_F(ImportPreferences, CurrentSchemaIsLoadedAsItIsAndItsOldTempFolderRemapped)
{
    app::ImportPreferences importer(PlaceFixture("Schema32.xml"), PlaceFixture("MachineSpecific.xml"));
    zvcore::oUTF16StringStream log;
    importer.SetLogStream(&log);
    ASSERT_TRUE(importer.Import());
    EXPECT_EQ(importer.GetImportedSchemaVersion(), 32u);

    EXPECT_EQ(Stored(u"Root.Prefs.Time", u"CurrentFormat"), "4");
    EXPECT_EQ(Stored(u"Root.Prefs.Media.TempDirs", u"PrimaryTempPathWin"), CurrentTemp());
    EXPECT_EQ(Stored(u"Root.Prefs.Media.TempDirs", u"SecondaryTempPathWin"), "/data/scratch/");
    EXPECT_EQ(Lines(log), (Strings{"Imported Root.Prefs.Media.TempDirs PrimaryTempPathWin (" + AppTemp() +
                                   "0.9/) Remapping to " + CurrentTemp()}));
    // The machine file is loaded; the audio-device conversion does not run for this schema.
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", Settings::MachineSpecificSettingsFile),
              "driver=mme;device=Headphones");
    // The flag stays in the application settings because the device conversion was skipped; after
    // schema 31 the same key is absent.
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"UseDocumentSampleRate"), "true");
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"device=untouched");
    EXPECT_TRUE(Committed());
    // Reads the file itself: the new folder must be on disk, so the remap has to come before the
    // commit.
    EXPECT_NE(hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml").find(CurrentTemp()), std::string::npos);
}

TEST_F(ImportPreferences, CurrentSchemaReplacesTheSettingsFileAlreadyThere)
{
    ASSERT_TRUE(settings.SetValue<bool>(u"Root.Prefs.Test", u"WrittenBefore", true, nullptr,
                                        Settings::ApplicationSettingsFile));
    ASSERT_TRUE(settings.CommitSettingsToFile(Settings::ApplicationSettingsFile));
    // No old temporary folder to remap: the import itself changes no value after reading the file.
    app::ImportPreferences importer(
        WriteOldFile("Plain32.xml", 32, {{u"Root.Prefs.Time", u"ImportedValue", u"int32", u"7"}}));
    ASSERT_TRUE(importer.Import());
    const std::string written = hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml");
    // The text comes from disk, not from memory. An import that saved only after a changed value
    // would leave the old file in place here, and both checks would fail.
    EXPECT_NE(written.find("ImportedValue"), std::string::npos);
    EXPECT_EQ(written.find("WrittenBefore"), std::string::npos);
}

TEST_F(ImportPreferences, CurrentSchemaWithoutMachineFileLeavesMachineSettingsAlone)
{
    ASSERT_TRUE(settings.SetValue<UTF16String>(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", u"kept", nullptr,
                                               Settings::MachineSpecificSettingsFile));
    app::ImportPreferences importer(PlaceFixture("Schema32.xml"));
    ASSERT_TRUE(importer.Import());
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", Settings::MachineSpecificSettingsFile),
              "kept");
    EXPECT_TRUE(Committed());
}

// Besides loading the file, this schema hands the machine file's device settings to the device
// library, writes them back, and moves the sample-rate choice from the application settings into
// the library's user data.
TEST_F(ImportPreferences, Schema31IsTakenOverAndItsDeviceChoiceMovesToTheDeviceLibrary)
{
    app::ImportPreferences importer(PlaceFixture("Schema31.xml"), PlaceFixture("MachineSpecific.xml"));
    zvcore::oUTF16StringStream log;
    importer.SetLogStream(&log);
    ASSERT_TRUE(importer.Import());
    EXPECT_EQ(importer.GetImportedSchemaVersion(), 31u);

    EXPECT_EQ(Stored(u"Root.Prefs.Editor", u"ShowMenuOnRightClick"), "false");
    EXPECT_EQ(Stored(u"Root.Prefs.Media.TempDirs", u"PrimaryTempPathWin"), CurrentTemp());
    EXPECT_EQ(Lines(log), (Strings{"Imported Root.Prefs.Media.TempDirs PrimaryTempPathWin (" + AppTemp() +
                                   "9.0/) Remapping to " + CurrentTemp()}));
    // The machine file's device settings went through the device library and back.
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"driver=mme;device=Headphones");
    EXPECT_EQ(zvaudiodevice::GetIOSettingsDriverClassID(), 0x6D6D6520u);
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", Settings::MachineSpecificSettingsFile),
              "driver=mme;device=Headphones");
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"UseDocumentSampleRate"), "<absent>");
    // Starts as the opposite of the expected result, so a call that leaves the reference untouched
    // cannot pass.
    bool flag = false;
    ASSERT_TRUE(DeviceFlag(flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(Committed());
}

// Without a machine file the conversion still runs, and it replaces what the library held before.
TEST_F(ImportPreferences, Schema31WithoutMachineFileHandsTheDeviceLibraryEmptySettings)
{
    app::ImportPreferences importer(PlaceFixture("Schema31.xml"));
    ASSERT_TRUE(importer.Import());
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"");
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", Settings::MachineSpecificSettingsFile), "");
    EXPECT_TRUE(Committed());
}

TEST_F(ImportPreferences, Schema30IsTakenOverLikeSchema31)
{
    app::ImportPreferences importer(PlaceFixture("Schema30.xml"));
    ASSERT_TRUE(importer.Import());
    EXPECT_EQ(importer.GetImportedSchemaVersion(), 30u);
    EXPECT_EQ(Stored(u"Root.Prefs.View", u"ZoomFactor"), "3");
    EXPECT_EQ(Stored(u"Root.Prefs.Media.TempDirs", u"PrimaryTempPathWin"), CurrentTemp());
    // A device choice that was false is still moved, as false.
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"UseDocumentSampleRate"), "<absent>");
    // Starts as true, so the false below must come from the library. The result of DeviceFlag is
    // checked as well, because a false that was dropped instead of moved would leave no flag at
    // all.
    bool flag = true;
    ASSERT_TRUE(DeviceFlag(flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(Committed());
}

// The two schemas treat the same failure differently: for 31 the import goes on to the conversion
// and returns true, for 30 it stops before the conversion and returns false.
TEST_F(ImportPreferences, FailedRemapFailsSchema30ButNotSchema31)
{
    // With the application settings closed every write into them fails, the remap included.
    settings.Terminate(Settings::ApplicationSettingsFile, false);
    {
        app::ImportPreferences importer(PlaceFixture("Schema31.xml"));
        EXPECT_TRUE(importer.Import());
        EXPECT_EQ(zvaudiodevice::GetIOSettings(), u""); // the conversion still ran
    }
    // The first import replaced the library's text, so the marker has to be set again; otherwise
    // the check for schema 30 could not tell whether the conversion ran.
    zvaudiodevice::SetIOSettings(0, u"device=untouched");
    {
        app::ImportPreferences importer(PlaceFixture("Schema30.xml"));
        EXPECT_FALSE(importer.Import());
        EXPECT_EQ(importer.GetImportedSchemaVersion(), 30u);
        EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"device=untouched");
    }
    EXPECT_FALSE(Committed());
    // Opens the application settings that Terminate closed, so the test does not leave them shut
    // behind it.
    settings.Initialize(false, Settings::ApplicationSettingsFile, nullptr);
}

// Schema 19 holds the device keys in the application settings. They are first copied to the
// machine settings and the conversion then works on those copies, so the order of the two steps
// matters.
TEST_F(ImportPreferences, Schema19CopiesTheDeviceKeysIntoTheMachineFileThenConvertsThem)
{
    // The machine file is not read for this schema.
    app::ImportPreferences importer(PlaceFixture("Schema19.xml"), PlaceFixture("MachineSpecific.xml"));
    zvcore::oUTF16StringStream log;
    importer.SetLogStream(&log);
    ASSERT_TRUE(importer.Import());
    EXPECT_EQ(importer.GetImportedSchemaVersion(), 19u);

    const auto machine = Settings::MachineSpecificSettingsFile;
    // The machine file passed in names Headphones, so Speakers & Mic can only come from the schema
    // 19 file.
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", machine), "driver=mme;device=Speakers & Mic");
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.device.inputchannelmap", machine), "0:1|1:2");
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.device.outputchannelmap", machine), "0:1|1:2");
    unsigned int driverClass = 0;
    EXPECT_TRUE(settings.GetValue<unsigned int>(u"Root.Prefs.AudioDevice", u"CurrentDeviceDriverClassID", driverClass,
                                                machine));
    EXPECT_EQ(driverClass, 44u);
    // The copies in the application settings stay; the device choice moved to the device library.
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings"), "driver=mme;device=Speakers & Mic");
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"UseDocumentSampleRate"), "<absent>");
    bool flag = false;
    ASSERT_TRUE(DeviceFlag(flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"driver=mme;device=Speakers & Mic");

    const std::string remapped = " Remapping to MachineSpecificSettingsFile";
    // One line for the folder, then one per copied key. The whole list is compared, so the order
    // of the copies is fixed too.
    EXPECT_EQ(Lines(log),
              (Strings{"Imported Root.Prefs.Media.TempDirs PrimaryTempPathWin (" + AppTemp() + "3.0/) Remapping to " +
                           CurrentTemp(),
                       "Imported Root.Prefs.AudioDevice hbe.io.audio.device.inputchannelmap (0:1|1:2)" + remapped,
                       "Imported Root.Prefs.AudioDevice hbe.io.audio.device.outputchannelmap (0:1|1:2)" + remapped,
                       "Imported Root.Prefs.AudioDevice hbe.io.audio.settings (driver=mme;device=Speakers & Mic)" +
                           remapped,
                       "Imported Root.Prefs.AudioDevice CurrentDeviceDriverClassID (44)" + remapped}));
    EXPECT_TRUE(Committed());
}

TEST_F(ImportPreferences, Schema19WhoseCopyFailsCommitsNothingAndConvertsNothing)
{
    // The machine file holds the device settings with another type, so the copy cannot be stored.
    ASSERT_TRUE(settings.SetValue<int>(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", 3, nullptr,
                                       Settings::MachineSpecificSettingsFile));
    app::ImportPreferences importer(PlaceFixture("Schema19.xml"));
    EXPECT_FALSE(importer.Import());
    EXPECT_EQ(importer.GetImportedSchemaVersion(), 19u);
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"device=untouched");
    bool flag = false;
    // False means that the flag is not in the library's user data at all: moving it belongs to the
    // conversion, which was not reached.
    EXPECT_FALSE(DeviceFlag(flag));
    // What was loaded stays in memory, uncommitted.
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"UseDocumentSampleRate"), "TRUE");
    EXPECT_FALSE(Committed());
}

TEST_F(ImportPreferences, DamagedOrUnknownFilesImportNothing)
{
    // This value is held only in memory; a refused file must neither change nor clear it, nor
    // cause it to be committed.
    ASSERT_TRUE(settings.SetValue<int>(u"Root.Prefs.View", u"ZoomFactor", 9, nullptr, Settings::ApplicationSettingsFile));
    struct Case {
        const char* what;
        zvcore::filesupport::File file;
    };
    // A number after the fixture name shortens the file. The other rows cover content that is no
    // XML, XML without a version, a version that has no import path, and a file that does not
    // exist or was not given.
    const std::vector<Case> cases = {
        {"schema 32 cut short", PlaceFixture("Schema32.xml", 200)},
        {"schema 31 cut short", PlaceFixture("Schema31.xml", 330)},
        {"schema 30 cut short", PlaceFixture("Schema30.xml", 250)},
        {"schema 19 cut short", PlaceFixture("Schema19.xml", 300)},
        {"schema 6 cut short", PlaceFixture("Schema6.xml", 900)},
        {"not XML", FileAt(hvtest::WriteFile(OldDir() / "garbage.xml", "\x01\x02 not a settings file"))},
        {"no version", FileAt(hvtest::WriteFile(OldDir() / "noversion.xml",
                                                "<Section label=\"Root\"><Section label=\"Prefs\"/></Section>"))},
        {"unknown schema 25", WriteOldFile("schema25.xml", 25, {{u"Root.Prefs.View", u"ZoomFactor", u"int32", u"1"}})},
        {"missing file", FileAt(OldDir() / "missing.xml")},
        {"no file", zvcore::filesupport::File()},
    };
    for (const Case& c : cases) {
        // Each case comes with an intact machine file, so the absent device settings below show
        // that it is left alone when the main file is refused.
        app::ImportPreferences importer(c.file, PlaceFixture("MachineSpecific.xml"));
        zvcore::oUTF16StringStream log;
        importer.SetLogStream(&log);
        EXPECT_FALSE(importer.Import()) << c.what;
        // Zero here, against 30 or 19 in the failing imports above, separates a file that was
        // refused from one that was read but could not be stored.
        EXPECT_EQ(importer.GetImportedSchemaVersion(), 0u) << c.what;
        EXPECT_EQ(log.Str(), u"") << c.what;
    }
    EXPECT_EQ(Stored(u"Root.Prefs.View", u"ZoomFactor"), "9");
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", Settings::MachineSpecificSettingsFile),
              "<absent>");
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"device=untouched");
    EXPECT_FALSE(Committed());
}

TEST_F(ImportPreferences, NothingIsReadWhileTheXMLLibraryIsDown)
{
    app::XMLLoader::Unload();
    app::ImportPreferences importer(PlaceFixture("Schema31.xml"));
    EXPECT_FALSE(importer.Import());
    EXPECT_EQ(importer.GetImportedSchemaVersion(), 0u);
    // The library has to be loaded again for whatever runs later. The checks above are EXPECT and
    // not ASSERT, so this line is reached even when they fail.
    ASSERT_TRUE(app::XMLLoader::Load());
    EXPECT_FALSE(Committed());
}

TEST_F(ImportPreferences, OnlyAVersionFolderOfTheApplicationTempFolderIsRemapped)
{
    // The base ends with a separator, as the version names are appended to it directly.
    const std::string base = AppTemp();
    // Take 10.2.1/ after the base: without its closing separator it holds only digits and dots, so
    // it counts as a version. In contrast, 9.0a/ fails on the letter, 9.0/Sub/ on the inner folder
    // and /elsewhere/9.0/ on the base.
    struct Case {
        std::string path;
        bool remapped;
    } cases[] = {
        {base + "9.0/", true},
        {base + "9.0", true},
        {base + "10.2.1/", true},
        {base + "9.0a/", false},     // not only digits and dots
        {base, false},               // nothing after the folder
        {base + "/", false},         // a separator is no version
        {base + "9.0/Sub/", false},  // a folder inside a version folder
        {"/elsewhere/9.0/", false},  // another folder
        {"", false},
    };
    for (const Case& c : cases) {
        const UTF16String path = zvcore::UTF8to16(c.path);
        const auto file = WriteOldFile("temp.xml", 31, {{u"Root.Prefs.Media.TempDirs", u"PrimaryTempPathWin",
                                                         u"string", path.c_str()}});
        app::ImportPreferences importer(file);
        ASSERT_TRUE(importer.Import()) << c.path;
        // A path that is not remapped must come back character for character, even with a doubled
        // separator at its end.
        EXPECT_EQ(Stored(u"Root.Prefs.Media.TempDirs", u"PrimaryTempPathWin"), c.remapped ? CurrentTemp() : c.path)
            << c.path;
    }
}

TEST_F(ImportPreferences, EachWrittenValueGivesOneLineAndNoStreamGivesNone)
{
    // Without a log stream the import does the same, silently.
    app::ImportPreferences quiet(PlaceFixture("Schema19.xml"));
    ASSERT_TRUE(quiet.Import());
    EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"CurrentDeviceDriverClassID", Settings::MachineSpecificSettingsFile),
              "44");

    // A stream set and cleared again gets nothing.
    zvcore::oUTF16StringStream log;
    app::ImportPreferences importer(PlaceFixture("Schema19.xml"));
    importer.SetLogStream(&log);
    importer.SetLogStream(nullptr);
    ASSERT_TRUE(importer.Import());
    EXPECT_EQ(log.Str(), u"");
}

// Calling the second stage without an Import is a caller's mistake, so it returns false and also
// raises one failed check, while a refused file is reported through the result of Import.
TEST_F(ImportPreferences, StepsBeforeAnyReadReportAndFail)
{
    app::ImportPreferences importer(PlaceFixture("Schema31.xml"));
    const uint64_t before = zvcore::debug::FailedCheckCount();
    EXPECT_FALSE(importer.ImportVSTSettings());
    EXPECT_EQ(zvcore::debug::FailedCheckCount(), before + 1);
    EXPECT_EQ(importer.GetImportedSchemaVersion(), 0u);
}

TEST_F(ImportPreferences, VSTFoldersOfTheOldFileJoinTheVSTTechnology)
{
    const auto vst = zvaudiofilterhost::PluginModuleInfoManager::GetInstance().GetPluginTechnology(
        zvaudiofilterhost::kTechnologyType_VST);
    ASSERT_TRUE(vst);
    // A copy taken beforehand, since the technology belongs to a shared instance and may already
    // hold folders.
    const auto before = vst->GetPluginDirectories();

    app::ImportPreferences importer(PlaceFixture("Schema31.xml"));
    ASSERT_TRUE(importer.Import());
    zvcore::oUTF16StringStream log;
    // Set only after Import, so the line for the remapped temporary folder stays out of the list
    // below.
    importer.SetLogStream(&log);
    // Folders are taken by the number in the key, so DIR10 comes after DIR2, where sorting the key
    // names as text would put it first.
    ASSERT_TRUE(importer.ImportVSTSettings());
    // DIR1 holds no text and DIR12 lies beyond the count; the others come in index order.
    EXPECT_EQ(Lines(log), (Strings{"Imported Root.Effects.VSTDIR DIR0 (/opt/old vst) -> VST Plugin Technology",
                                   "Imported Root.Effects.VSTDIR DIR2 (/home/user/vst) -> VST Plugin Technology",
                                   "Imported Root.Effects.VSTDIR DIR10 (/home/user/vst ten) -> VST Plugin Technology"}));
    auto expected = before;
    // Only folders not held yet are appended, so the comparison also works when some of them were
    // already there before this import.
    for (const char16_t* folder : {u"/opt/old vst", u"/home/user/vst", u"/home/user/vst ten"})
        if (std::find(expected.begin(), expected.end(), folder) == expected.end())
            expected.push_back(folder);
    EXPECT_EQ(vst->GetPluginDirectories(), expected);
}

TEST_F(ImportPreferences, VSTFoldersNeedTheWrittenFlagAndACount)
{
    const auto vst = zvaudiofilterhost::PluginModuleInfoManager::GetInstance().GetPluginTechnology(
        zvaudiofilterhost::kTechnologyType_VST);
    const auto before = vst->GetPluginDirectories();
    // Each row breaks one condition: no nWritten, nWritten 2 instead of 1, no nDirectories, and a
    // count of 0. DIR0 is present each time, so only the condition keeps it out.
    const std::vector<std::vector<hvtest::ImportFixture::Entry>> cases = {
        {{u"Root.Effects.VSTDIR", u"nDirectories", u"uint32", u"1"}, {u"Root.Effects.VSTDIR", u"DIR0", u"string", u"/a"}},
        {{u"Root.Effects.VSTDIR", u"nWritten", u"uint32", u"2"},
         {u"Root.Effects.VSTDIR", u"nDirectories", u"uint32", u"1"},
         {u"Root.Effects.VSTDIR", u"DIR0", u"string", u"/a"}},
        {{u"Root.Effects.VSTDIR", u"nWritten", u"uint32", u"1"}, {u"Root.Effects.VSTDIR", u"DIR0", u"string", u"/a"}},
        {{u"Root.Effects.VSTDIR", u"nWritten", u"uint32", u"1"},
         {u"Root.Effects.VSTDIR", u"nDirectories", u"uint32", u"0"},
         {u"Root.Effects.VSTDIR", u"DIR0", u"string", u"/a"}},
    };
    for (const auto& entries : cases) {
        app::ImportPreferences importer(WriteOldFile("vst.xml", 31, entries));
        ASSERT_TRUE(importer.Import());
        // Having nothing to take over counts as success, unlike a call without a file that has
        // been read.
        EXPECT_TRUE(importer.ImportVSTSettings());
        EXPECT_EQ(vst->GetPluginDirectories(), before);
    }

    // A damaged count costs nothing: only the keys the section holds are looked at.
    app::ImportPreferences importer(WriteOldFile("vst.xml", 31,
                                                 {{u"Root.Effects.VSTDIR", u"nWritten", u"uint32", u"1"},
                                                  {u"Root.Effects.VSTDIR", u"nDirectories", u"uint32", u"4294967295"},
                                                  {u"Root.Effects.VSTDIR", u"DIR4000000000", u"string", u"/far"},
                                                  {u"Root.Effects.VSTDIR", u"DIR007", u"string", u"/padded"}}));
    ASSERT_TRUE(importer.Import());
    EXPECT_TRUE(importer.ImportVSTSettings());
    // DIR4000000000 lies below the count of 4294967295 and is taken. DIR007 would be 7 as a number
    // and within the count too, but a key with leading zeros is not accepted.
    const auto after = vst->GetPluginDirectories();
    EXPECT_NE(std::find(after.begin(), after.end(), u"/far"), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), u"/padded"), after.end());
}

} // namespace

namespace {

// A machine file that cannot be used does not fail the import: the current machine settings stay
// and the conversion works on them, so the device library ends up with device=current.
TEST_F(ImportPreferences, DamagedMachineFileLeavesTheCurrentMachineSettingsAlone)
{
    const auto machine = Settings::MachineSpecificSettingsFile;
    ASSERT_TRUE(settings.SetValue<UTF16String>(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", u"device=current",
                                               nullptr, machine));
    ASSERT_TRUE(settings.SetValue<unsigned int>(u"Root.Prefs.AudioDevice", u"CurrentDeviceDriverClassID", 7, nullptr,
                                                machine));
    const auto damaged = PlaceFixture("MachineSpecific.xml", 150);
    // Complete this time, but of schema 2, so it is the version and not damaged XML that has to
    // get it refused.
    const auto otherSchema = WriteOldFile("machine2.xml", 2, {{u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings",
                                                               u"string", u"other"}});
    for (const auto& machineFile : {damaged, otherSchema}) {
        app::ImportPreferences importer(PlaceFixture("Schema31.xml"), machineFile);
        ASSERT_TRUE(importer.Import());
        EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", machine), "device=current");
        EXPECT_EQ(Stored(u"Root.Prefs.AudioDevice", u"CurrentDeviceDriverClassID", machine), "7");
        EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"device=current");
    }
}

} // namespace
