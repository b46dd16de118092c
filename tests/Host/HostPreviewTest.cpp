// hvhost previews a file to the --play-to file as the device plays it, and tells the audio
// hardware's alerts.

#include <sndfile.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "IO/Audio/AudioDeviceState.h"
#include "MediaTestFiles.h"
#include "Preferences/ApplicationSettings.h"
#include "PreviewPlayback.h"
#include "TempFolders.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvcore/threads/Threads.h"

namespace {

using hosttest::RunHost;

TEST(HostPreview, AFilePreviewedByTheConsoleCommandPlaysToTheFile)
{
    hvtest::TempDir files, prefs;
    const std::string tone = (files / "tone.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(tone, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 30000));
    const std::string heard = (files / "heard.wav").string();
    int status = -1;
    std::string errors;
    const std::string printed = RunHost("--prefs '" + prefs.Path().string() + "' --play-to '" + heard +
                                            "' --device-clock 50 -c 'Player.PlayFileOnDisk " + tone + "'",
                                        status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    EXPECT_NE(printed.find("Success.\nplayed 30000 frames"), std::string::npos) << printed;
    const mediatest::SoundFile played = mediatest::ReadSoundFile(heard);
    EXPECT_EQ(played.rate, 48000);
    EXPECT_TRUE(played.samples == mediatest::ReadSoundFile(tone).samples);
    // A settings file of the right device came back: nothing to alert.
    EXPECT_EQ(errors.find("audio hardware"), std::string::npos) << errors;

    // A file that cannot be previewed fails the run.
    const std::string missing = RunHost("--prefs '" + prefs.Path().string() +
                                            "' -c 'Player.PlayFileOnDisk " + (files / "none.wav").string() + "'",
                                        status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // What the failed command printed goes to the error output.
    EXPECT_EQ(missing, "");
    EXPECT_NE(errors.find("Failure."), std::string::npos) << errors;

    const std::string help = RunHost("--help", status);
    EXPECT_NE(help.find("Player.PlayFileOnDisk PATH"), std::string::npos);
    EXPECT_NE(help.find("hvhost: audio hardware: MESSAGE"), std::string::npos);
}

// In-process: an alert raised at start-up, before any loop ran, is printed before the first
// command.
TEST(HostPreview, StartUpAlertsArePrintedOnceTheLoopRuns)
{
    zvcore::threads::RegisterMainThread();
    constexpr auto kMachine = app::ApplicationSettings::MachineSpecificSettingsFile;
    app::ApplicationSettings& settings = app::ApplicationSettings::Get();
    settings.Initialize(false, kMachine, nullptr);
    settings.RemoveKey(u"Root.Prefs.AudioDevice", u"hbe.io.audio.settings", nullptr, kMachine);
    std::vector<std::string> lines;
    {
        const hvhost::DeviceAlertPrinter printer([&lines](const std::string& line) { lines.push_back(line); });
        zvaudiodevice::SimulateErrors({0, 4, 0});
        app::AudioDeviceState::Get().Initialize();
        EXPECT_TRUE(lines.empty());
        hvhost::DeliverStartupAlerts();
        zvaudiodevice::SimulateErrors({});
        app::AudioDeviceState::Get().Terminate();
    }
    EXPECT_EQ(lines, std::vector<std::string>{"hvhost: audio hardware: Loading the default output device failed. Would "
                                              "you like to review Halvern's audio hardware preferences?"});
    settings.Terminate(kMachine, false);
    const zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    zvaudiodevice::InstallDevice(&device);
}

} // namespace
