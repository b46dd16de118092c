// What hvhost tells about its settings files, and its exit status when they fail it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "TempFolders.h"
#include "WatchedFifo.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/FolderLock.h"

namespace fs = std::filesystem;

namespace {

struct HostRun {
    int status = -1;
    std::string out, err;
};

// The folder roots are the fixture's and reach hvhost; its preferences are the fixture's too.
class HostSettingsFiles : public hvtest::IsolatedFolders {
protected:
    HostRun Run(const std::string& arguments) const
    {
        const fs::path errors = TempFolder() / "stderr.txt";
        const std::string command = std::string("'") + HVHOST_PATH + "' " + arguments + " 2>'" + errors.string() + "'";
        HostRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            run.out.append(buffer, n);
        const int status = ::pclose(pipe);
        run.status = hosttest::ExitCode(status);
        run.err = hvtest::ReadFile(errors);
        return run;
    }
    HostRun RunWithPrefs(const std::string& commands) const { return Run("--prefs '" + PrefsDir().string() + "' " + commands); }
    fs::path Settings() const { return PrefsDir() / "ApplicationSettings.xml"; }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

const std::string kSet = "-c 'prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat 4 int32'";
const std::string kCommit = "-c 'prefs.commit ApplicationSettings'";
const std::string kStored = "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section label=\"Time\">"
                            "<KeyVal Key=\"CurrentFormat\" Type=\"int32\">1</KeyVal></Section></Section></Section>";

} // namespace

// A folder where the settings file goes: it cannot be read, the commit fails, the changes are lost.
TEST_F(HostSettingsFiles, ACommitThatFailsIsToldAndEndsTheRunWithAFailure)
{
    fs::create_directories(Settings());
    const HostRun run = RunWithPrefs(kSet + " " + kCommit);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("ApplicationSettings failed to commit."), std::string::npos) << run.err;
    EXPECT_EQ(Count(run.err, "hvhost: the settings file \"" + Settings().string() + "\" cannot be read (it is a folder)"),
              1u)
        << run.err;
    // Told once, though both the command's commit and the shut-down one failed.
    EXPECT_EQ(Count(run.err, "hvhost: the settings file \"" + Settings().string() + "\" was not written ("), 1u)
        << run.err;
    EXPECT_TRUE(fs::is_directory(Settings()));
}

// Without any command the shut-down commit alone decides: it fails, so the run does.
TEST_F(HostSettingsFiles, AFailedShutDownCommitEndsTheRunWithAFailure)
{
    fs::create_directories(Settings());
    const HostRun run = RunWithPrefs(kSet);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("was not written"), std::string::npos) << run.err;
}

TEST_F(HostSettingsFiles, ADamagedFileIsToldAndKeptAsItIs)
{
    const std::string damaged = kStored.substr(0, kStored.size() - 20);
    hvtest::WriteFile(Settings(), damaged);
    const HostRun run = RunWithPrefs("-c help");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.err, "hvhost: the settings file \"" + Settings().string() +
                                 "\" is damaged (XML FATAL ERROR: (line: 1, col: "),
              1u)
        << run.err;
    EXPECT_EQ(hvtest::ReadFile(Settings()), damaged);
}

// A file with a document type is damaged: once a value changes it is kept as a backup and
// replaced.
TEST_F(HostSettingsFiles, ADocumentTypeMakesTheFileDamaged)
{
    const std::string withDocumentType = "<!DOCTYPE Section [<!ENTITY w \"wwww\">]>" + kStored;
    hvtest::WriteFile(Settings(), withDocumentType);
    const HostRun run = RunWithPrefs("-c 'prefs.getvalue ApplicationSettings Root.Prefs.Time CurrentFormat' " + kSet);
    EXPECT_EQ(run.status, 1) << run.err; // the getvalue failed: the defaults hold no such key
    EXPECT_NE(run.err.find("is damaged (line 1: it has a document type declaration"), std::string::npos) << run.err;
    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml.bak"), withDocumentType);
    EXPECT_NE(hvtest::ReadFile(Settings()).find(">4<"), std::string::npos);
}

// A FIFO named like the settings file would have blocked the start for ever.
TEST_F(HostSettingsFiles, AFifoInTheFilesPlaceIsToldWithoutWaitingOnIt)
{
    hvtest::WatchedFifo fifo(Settings());
    const HostRun run = RunWithPrefs("-c help");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("cannot be read (it is not a regular file)"), std::string::npos) << run.err;
    EXPECT_FALSE(fifo.WasOpened());
}

TEST_F(HostSettingsFiles, AReadOnlyFolderLosesTheChangesAndSaysSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    hvtest::WriteFile(Settings(), kStored);
    fs::permissions(PrefsDir(), fs::perms::owner_read | fs::perms::owner_exec);
    const HostRun run = RunWithPrefs(kSet);
    fs::permissions(PrefsDir(), fs::perms::owner_all);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("was not written"), std::string::npos) << run.err;
    EXPECT_EQ(hvtest::ReadFile(Settings()), kStored);
}

// Another process holds the preferences folder: this run reads it, writes nothing there, and
// says so.
TEST_F(HostSettingsFiles, ASecondHostOnTheFolderSaysSoAndWritesNothing)
{
    hvtest::WriteFile(Settings(), kStored);
    hvtest::WriteFile(PrefsDir() / "locale.txt", "en_US"); // the first process's choice
    // The audio hardware as the first process saved it, so that reading alone changes nothing.
    const fs::path firstRun = TempFolder() / "first-run";
    ASSERT_EQ(Run("--prefs '" + firstRun.string() + "' -c 'prefs.systems'").status, 0);
    fs::copy_file(firstRun / "MachineSpecificSettings.xml", PrefsDir() / "MachineSpecificSettings.xml");
    zvcore::filesupport::FolderLock other(zvcore::filesupport::Dir(zvcore::UTF8to16(PrefsDir().string())), u".lock");
    ASSERT_TRUE(other.IsHeld());
    const HostRun run =
        RunWithPrefs("-c 'prefs.getvalue ApplicationSettings Root.Prefs.Time CurrentFormat' " + kSet);
    EXPECT_EQ(run.status, 1) << run.err; // its change could not be saved
    EXPECT_NE(run.out.find("CurrentFormat = 1 (of type int32)"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("hvhost: the preferences folder \"" + PrefsDir().string() +
                           "\" is in use by another process"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(hvtest::ReadFile(Settings()), kStored);
    // The settings, the locale, the hardware's and the other process's lock file: nothing more.
    EXPECT_EQ(std::distance(fs::directory_iterator(PrefsDir()), fs::directory_iterator()), 4);

    // Read-only use changes nothing, so it ends well.
    EXPECT_EQ(RunWithPrefs("-c 'prefs.getvalue ApplicationSettings Root.Prefs.Time CurrentFormat'").status, 0);
}

TEST_F(HostSettingsFiles, APreferencesFolderNotNamedInUTF8IsRefused)
{
    const fs::path latin1 = TempFolder() / "pr\xe9" "fs";
    const HostRun run = Run("--prefs '" + latin1.string() + "' " + kSet);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("is not named in UTF-8"), std::string::npos) << run.err;
    for (const auto& entry : fs::directory_iterator(TempFolder()))
        EXPECT_EQ(entry.path().filename().string().find("pr"), std::string::npos) << entry.path();
}

TEST_F(HostSettingsFiles, AFailedCommandEndsTheRunWithAFailure)
{
    EXPECT_EQ(RunWithPrefs("-c 'prefs.getvalue ApplicationSettings Root.Nowhere Key'").status, 1);
    EXPECT_EQ(RunWithPrefs("-c 'prefs.systems'").status, 0);
}

// An earlier version's settings file is read the way the current ones are.
TEST_F(HostSettingsFiles, ImportedPreferencesRefuseADocumentType)
{
    const fs::path old = TempFolder() / "old" / "ApplicationSettings.xml";
    hvtest::WriteFile(old, "<!DOCTYPE Section [<!ENTITY w \"wwww\">]><Section label=\"Root\" version=\"31\"/>");
    const HostRun run = RunWithPrefs("--import-prefs '" + old.string() + "'");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("could not be imported"), std::string::npos) << run.err;
}
