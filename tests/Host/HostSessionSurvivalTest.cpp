// Sessions as a person keeps them with hvhost: a session with a clip at another rate, an inserted
// video, a remixed clip and media under a sub-folder is saved, its folder moved and the session
// reopened in a new run; and runs of one session killed one after another, then recovered.

#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeneratedMusic.h"
#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

class HostSessionSurvival : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        const fs::path modules = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(modules);
        fs::copy_file(HV_NATIVE_SESSION_MODULE, modules / "NativeSession.hses");
    }

    /// The folder the runs keep their crash-recovery records and copies in; empty before one made it.
    fs::path RecoveryFolder() const
    {
        const fs::path app = TempFolder() / "Orvane" / "Halvern";
        std::error_code error;
        if (fs::is_directory(app, error))
            for (const auto& version : fs::directory_iterator(app))
                if (fs::is_directory(version.path() / "Recovery"))
                    return version.path() / "Recovery";
        return {};
    }
    /// The regular files directly in the recovery folder.
    std::vector<std::string> RecoveryFiles() const
    {
        std::vector<std::string> names;
        const fs::path folder = RecoveryFolder();
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file())
                names.push_back(it->path().filename().string());
        return names;
    }

    hvtest::TempDir files;
    int status = 0;
    std::string errors;
};

std::string Text(const fs::path& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

/// The lines `line` printed before the state line that follows it.
std::string After(const std::string& printed, const std::string& line)
{
    const size_t at = printed.find("\n" + line + "\n");
    if (at == std::string::npos)
        return "(not run)";
    const size_t start = at + line.size() + 2;
    return printed.substr(start, printed.find("  duration", start) - start);
}

TEST_F(HostSessionSurvival, AMovedSessionReopensWithEveryClipOnlineAndMixesToTheSameSamples)
{
    const fs::path project = files / "P", media = project / "Media";
    fs::create_directories(media);
    const std::string a = hosttest::WriteRampWav((media / "a.wav").string(), 2, 48000, 96000);
    // Audio at 44,100 Hz: the session plays a copy in its own rate.
    const std::string d = (media / "d.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(d, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 88200,
                                          [](int64_t i, int c) { return 0.3f * std::sin(0.02f * float(i) + float(c)); }));
    const std::string video = (media / "v.mp4").string();
    mediatest::ContainerSpec spec;
    spec.videoFrames = 60;
    ASSERT_TRUE(mediatest::WriteContainer(video, spec));
    const std::string music = (media / "music.wav").string();
    const auto generated = hvtest::GenerateMusic(48000, 64.0);
    ASSERT_TRUE(mediatest::WriteSoundFile(music, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000,
                                          int64_t(generated[0].size()),
                                          [&](int64_t i, int c) { return generated[size_t(c)][size_t(i)]; }));
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string before = (files / "before.wav").string(), after = (files / "after.wav").string();

    std::string lines = prefs + " --session 'new " + (project / "S.hvsx").string() + " 48000 stereo tracks=none'";
    for (int t = 0; t < 4; ++t)
        lines += " --session 'add-track stereo'";
    lines += " --session 'add-clip " + a + " track=1 at=0' --session 'add-clip " + d + " track=2 at=0'"
             " --session 'insert " + video + " track=3 at=0' --session 'add-clip " + music + " track=4 at=0'"
             " --session 'remix 4:1 30' --session clips --session 'mixdown-new all " + before + "' --session save";
    const std::string made = hosttest::RunHost(lines, status, errors);
    ASSERT_EQ(status, 0) << errors << made;
    const std::string clips = After(made, "clips");
    ASSERT_NE(clips.find("  4:1 "), std::string::npos) << made;
    // The save wrote the audio that lay in no file (the copy at the session's rate, the video's
    // audio) into the session's "Conformed Files", and names those files.
    const std::string save = After(made, "save");
    EXPECT_NE(save.find("  wrote " + (project / "Conformed Files" / "d 48000 1.wav").string() + "\n"),
              std::string::npos)
        << save;
    EXPECT_NE(save.find("  wrote " + (project / "Conformed Files" / "v_audio.wav").string() + "\n"), std::string::npos)
        << save;
    const std::string saved = Text(project / "S.hvsx");
    EXPECT_EQ(saved.find("path=\"\""), std::string::npos) << saved;

    // Moved: every file is found under the session's new folder, every clip plays its audio.
    const fs::path moved = files / "Q";
    fs::rename(project, moved);
    const std::string reopened = hosttest::RunHost(prefs + " --open '" + (moved / "S.hvsx").string() +
                                                       "' --session clips --session links --session 'mixdown-new all " +
                                                       after + "'",
                                                   status, errors);
    ASSERT_EQ(status, 0) << errors << reopened;
    EXPECT_EQ(errors.find("could not be found"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("no file asset"), std::string::npos) << errors;
    EXPECT_EQ(After(reopened, "clips"), clips) << reopened;
    const std::string links = After(reopened, "links");
    const std::regex online("  \\d+:\\d+ document \"" + std::regex_replace(moved.string(), std::regex("[.^$|()\\[\\]{}*+?\\\\]"),
                                                                          "\\$&") +
                            "/[^\"]+\"\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(links.begin(), links.end(), online), std::sregex_iterator()), 4) << links;
    const mediatest::SoundFile mixBefore = mediatest::ReadSoundFile(before), mixAfter = mediatest::ReadSoundFile(after);
    ASSERT_GT(mixBefore.frames, 0);
    EXPECT_EQ(mixAfter.frames, mixBefore.frames);
    EXPECT_TRUE(mixAfter.samples == mixBefore.samples) << "the mix changed";
}

/// The local time of a file's last write as the recovery names an earlier run by it.
std::string RunStamp(const fs::path& file)
{
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(file)));
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
    return text;
}

TEST_F(HostSessionSurvival, TwoKilledRunsOfOneSessionBothComeBackAndLeaveNothingOnceSavedOrClosed)
{
    const std::string wav = hosttest::WriteRampWav((files / "a.wav").string(), 2, 48000, 48000);
    const fs::path session = files / "S.hvsx";
    const fs::path prefsDir = files / "prefs";
    const std::string prefs = "--prefs '" + prefsDir.string() + "'";
    hosttest::RunHost(prefs + " --session 'new " + session.string() + " 48000 stereo' --session 'add-clip " + wav +
                          " track=1 at=0' --session save",
                      status, errors);
    ASSERT_EQ(status, 0) << errors;
    // Copies every 1.2 seconds, no backups.
    hvtest::WriteFile(prefsDir / "ApplicationSettings.xml",
                      "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section label=\"Multitrack\">"
                      "<KeyVal Key=\"MultitrackAutoSaveInterval\" Type=\"double\">0.02</KeyVal>"
                      "<KeyVal Key=\"MultitrackBackupEnabled\" Type=\"bool\">false</KeyVal>"
                      "</Section></Section></Section>");

    // Each run renames the clip and is killed once the copy after the rename is written.
    std::vector<fs::path> copies;
    for (const char* name : {"First", "Second"}) {
        SCOPED_TRACE(name);
        const std::string rename = std::string("rename 1:1 ") + name;
        bool renamed = false;
        const std::string printed = hosttest::RunHostUntilKilled(
            prefs + " --open '" + session.string() + "' --session '" + rename + "' --idle 30", [&](const std::string& line) {
                renamed = renamed || line.rfind(rename, 0) == 0;
                return renamed && line.rfind("status ", 0) == 0 && line.find(" completed in ") != std::string::npos;
            });
        ASSERT_TRUE(renamed) << printed;
        ASSERT_NE(printed.find("\nstatus "), std::string::npos) << printed;
        for (const std::string& file : RecoveryFiles())
            if (file.rfind("~S_AutoSaved", 0) == 0 &&
                std::find(copies.begin(), copies.end(), RecoveryFolder() / file) == copies.end())
                copies.push_back(RecoveryFolder() / file);
    }
    ASSERT_EQ(copies.size(), 2u) << "each run kept its own copy";
    const std::string earlier = "S (run of " + RunStamp(copies[0]) + ").hvsx";

    // Both runs' edits come back: the later as the session, the earlier as a document beside it;
    // both are saved, and nothing is left in the recovery folder.
    const std::string recovered = hosttest::RunHost(
        prefs + " --recover --session 'use S.hvsx' --session save --session 'use " + earlier +
            "' --session save --session info",
        status, errors);
    EXPECT_EQ(status, 0) << errors << recovered;
    EXPECT_NE(recovered.find("Recovered \"S.hvsx\": multitrack document"), std::string::npos) << recovered;
    EXPECT_NE(recovered.find("Recovered \"" + earlier + "\": multitrack document"), std::string::npos) << recovered;
    // Two sessions and the file they play, from the four records the runs left.
    EXPECT_NE(recovered.find("\nRecovered 3 documents from 4 recovery records\n"), std::string::npos) << recovered;
    EXPECT_NE(errors.find("An earlier run's copy of \"S.hvsx\" came back as \"" + earlier + "\""), std::string::npos)
        << errors;
    EXPECT_NE(After(recovered, "info").find("  path \"" + (files / earlier).string() + "\"\n"), std::string::npos)
        << recovered;
    EXPECT_NE(Text(session).find("name=\"Second\""), std::string::npos);
    EXPECT_NE(Text(files / earlier).find("name=\"First\""), std::string::npos);
    EXPECT_EQ(RecoveryFiles(), std::vector<std::string>{});

    // A second recovery finds nothing.
    const std::string again = hosttest::RunHost(prefs + " --recover", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(again, "Recovered 0 documents from 0 recovery records\n");
    // A name no open session has is refused.
    hosttest::RunHost(prefs + " --open '" + session.string() + "' --session 'use Other.hvsx'", status, errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(errors.find("no open session is named \"Other.hvsx\""), std::string::npos) << errors;
    EXPECT_NE(hosttest::RunHost("--help", status).find(" use NAME "), std::string::npos);
}

} // namespace
