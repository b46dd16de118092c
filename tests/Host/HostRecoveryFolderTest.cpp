#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sndfile.h>

#include <gtest/gtest.h>

#include "MediaTestFiles.h"
#include "SaveInProgress.h"
#include "TempFolders.h"
#include "hbe/AppConstants.h"

namespace {

// Runs hvhost with `arguments`, keeping what it wrote to standard error; returns its exit status.
int RunHostForErrors(const std::string& arguments, std::string& errors)
{
    const std::string command = std::string("'") + HVHOST_PATH + "' " + arguments + " 2>&1 >/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        errors.append(buffer, n);
    return ::pclose(pipe);
}

// The folder roots, HV_TEMP_DIR among them, are the fixture's and reach hvhost.
class HostRecoveryFolder : public hvtest::IsolatedFolders {
protected:
    /// The recovery folder an earlier run made; empty when there is none.
    std::filesystem::path RecoveryFolder() const
    {
        const std::filesystem::path app = TempFolder() / "Orvane" / "Halvern";
        if (std::filesystem::is_directory(app))
            for (const auto& version : std::filesystem::directory_iterator(app))
                if (std::filesystem::is_directory(version.path() / "Recovery"))
                    return version.path() / "Recovery";
        return {};
    }
};

TEST_F(HostRecoveryFolder, IsMadeUnderTheTemporaryRoot)
{
    std::string errors;
    ASSERT_EQ(RunHostForErrors("--trace NoSuchChannel -c help", errors), 0) << errors;
    // <temporary root>/<company>/<application>/<version>/Recovery
    const std::filesystem::path found = RecoveryFolder();
    ASSERT_FALSE(found.empty()) << errors;
    EXPECT_NE(errors.find("crash-recovery files go to " + found.string()), std::string::npos) << errors;
}

TEST_F(HostRecoveryFolder, AFolderThatCannotBeMadeLeavesRecoveryOff)
{
    // A file where the application's temporary folder would be.
    hvtest::WriteFile(TempFolder() / "Orvane", "not a folder");
    std::string errors;
    EXPECT_EQ(RunHostForErrors("-c help", errors), 0) << errors;
    EXPECT_NE(errors.find("documents get no crash-recovery files"), std::string::npos) << errors;
}

// Saves killed midway leave their temporary files in the recovery and temporary folders; the next
// start removes them and leaves alone the file of a save another running process is making.
TEST_F(HostRecoveryFolder, TheStartRemovesWhatKilledSavesLeftThere)
{
    namespace fs = std::filesystem;
    const fs::path root(zvcore::UTF16to8(hbe::AppConstants::GetApplicationSpecificTempFolder()));
    fs::create_directories(root / "Recovery");
    fs::create_directories(root / "Peaks");
    hvtest::SaveInProgress killed(root / "Recovery" / "doc.hvrecovery"), peaks(root / "Peaks" / "p.hvpk"),
        running(root / "Recovery" / "other.hvrecovery");
    ASSERT_TRUE(killed.Started() && peaks.Started() && running.Started());
    killed.Kill();
    peaks.Kill();
    std::string errors;
    EXPECT_EQ(RunHostForErrors("-c help", errors), 0) << errors;
    EXPECT_FALSE(fs::exists(killed.TempFile()));
    EXPECT_FALSE(fs::exists(peaks.TempFile()));
    EXPECT_TRUE(fs::exists(running.TempFile()));
}

// A killed run leaves its audio folder, however large; the next start, even one that only asks
// for help, removes it and says how much it freed, and leaves a live run's folder alone.
TEST_F(HostRecoveryFolder, TheStartRemovesTheAudioFoldersOfKilledRuns)
{
    namespace fs = std::filesystem;
    const fs::path root(zvcore::UTF16to8(hbe::AppConstants::GetApplicationSpecificTempFolder()));
    const auto run = [&](const std::string& name) {
        fs::create_directories(root / name);
        hvtest::WriteFile(root / name / "run.lock", "");
        hvtest::WriteFile(root / name / "audio-00000001.hvaf", std::string(2 << 20, 'x'));
        return root / name;
    };
    const fs::path killed = run("Run-1-killed"), live = run("Run-2-live");
    int fd = ::open((live / "run.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    std::string errors;
    EXPECT_EQ(RunHostForErrors("--trace HvLog.AudioFiles,HvLog.Startup -c help", errors), 0) << errors;
    ::close(fd);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(live / "audio-00000001.hvaf"));
    // At the start, among the first steps: a run killed later has swept already.
    const size_t freed = errors.find("The audio folders of earlier runs freed " + std::to_string(2 << 20) + " bytes");
    ASSERT_NE(freed, std::string::npos) << errors;
    EXPECT_LT(freed, errors.find("Initializing XML Loader")) << errors;
}

TEST_F(HostRecoveryFolder, AFolderThatTakesNoFileIsToldAndEditsGoOn)
{
    std::string errors;
    ASSERT_EQ(RunHostForErrors("-c help", errors), 0) << errors;
    const std::filesystem::path folder = RecoveryFolder();
    ASSERT_FALSE(folder.empty());
    // A folder nobody, not even the superuser, can make a file in.
    std::filesystem::remove(folder);
    std::filesystem::create_directory_symlink("/proc/self/fdinfo", folder);
    hvtest::TempDir files;
    const std::string wav = (files / "tone.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000));

    errors.clear();
    EXPECT_EQ(RunHostForErrors("--open '" + wav + "' --edit 'select 0 1000' --edit delete --edit undo", errors), 0)
        << errors;
    EXPECT_NE(errors.find("\"tone.wav\": crash-recovery copies cannot be written"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("terminate"), std::string::npos) << errors;
    std::filesystem::remove(folder);
}

} // namespace
