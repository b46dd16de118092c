// hvhost given hostile files and a full disk: a WAV whose chunk runs past the file is refused by
// --open, --browse and --batch instead of hanging them; a session or CD layout that is a named pipe
// is refused unread; a session with a clip of 2^63-1 samples is refused with why; a save and the
// backup made when a session opens say which file failed and why on a full disk, and fail the run;
// a favorites file of a million entries is kept and set aside with a warning that says so.

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "SmallTmpfs.h"
#include "TempFolders.h"
#include "WatchedFifo.h"

namespace {

namespace fs = std::filesystem;

// A LIST chunk of 38 bytes at offset 36 of a 52-byte file, holding an entry of 0xFFFFFFF7 bytes:
// the sound-file library loops for ever on it.
const unsigned char kHostileWave[] = {0x52, 0x49, 0x46, 0x46, 0x92, 0x00, 0x24, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66,
                                      0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x80, 0xbb,
                                      0x00, 0x00, 0x00, 0xee, 0x02, 0x00, 0x04, 0x00, 0x20, 0x00, 0x4c, 0x49, 0x53,
                                      0x54, 0x26, 0x00, 0x00, 0x00, 0x6e, 0x91, 0x8b, 0x9a, 0xf7, 0xff, 0xff, 0xff};

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

class HostHostileFiles : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        const fs::path modules = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(modules);
        fs::copy_file(HV_NATIVE_SESSION_MODULE, modules / "NativeSession.hses");
    }

    std::string Host(const std::string& arguments)
    {
        return hosttest::RunHost("--prefs " + Quote(files / "prefs") + " " + arguments, status, errors);
    }

    /// A saved session of one clip in `folder`.
    fs::path MakeSession(const fs::path& folder)
    {
        fs::create_directories(folder);
        const std::string voice = (folder / "voice.wav").string();
        EXPECT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 4800));
        const fs::path session = folder / "s.hvsx";
        Host("--session 'new " + session.string() + " 48000 stereo' --session 'add-clip " + voice +
             " track=1 at=0' --session save");
        EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
        return session;
    }

    int Exit() const { return hosttest::ExitCode(status); }

    hvtest::TempDir files;
    int status = 0;
    std::string errors;
};

TEST_F(HostHostileFiles, AWaveWhoseChunkRunsPastTheFileIsRefusedByEveryReaderInsteadOfHangingIt)
{
    const fs::path folder = files / "media";
    fs::create_directories(folder);
    const fs::path wave = folder / "hostile.wav";
    hvtest::WriteFile(wave, std::string(reinterpret_cast<const char*>(kHostileWave), sizeof kHostileWave));
    const std::string why = "the chunk 'LIST' at offset 36 runs past the end of the file";

    Host("--open " + Quote(wave));
    EXPECT_EQ(Exit(), 1) << errors;
    EXPECT_NE(errors.find(why), std::string::npos) << errors;

    const std::string listed = Host("--browse " + Quote(folder));
    EXPECT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_NE(listed.find("hostile.wav"), std::string::npos) << listed;

    const fs::path list = files / "list.txt";
    hvtest::WriteFile(list, wave.string() + "\n");
    fs::create_directories(files / "out");
    const std::string batch = Host("--favorite 'add Gain6 SimpleAmplify GainAmmount=6' --batch 'run Gain6 list=" +
                                   list.string() + " out=" + (files / "out").string() + "'");
    EXPECT_EQ(Exit(), 1) << batch << errors;
    EXPECT_NE(batch.find("failed"), std::string::npos) << batch;
    EXPECT_NE((batch + errors).find(why), std::string::npos) << batch << errors;
}

TEST_F(HostHostileFiles, ASessionOrLayoutThatIsANamedPipeIsRefusedUnread)
{
    for (const char* name : {"pipe.hvsx", "pipe.hvcd"}) {
        SCOPED_TRACE(name);
        const hvtest::WatchedFifo fifo(files / name);
        Host("--open " + Quote(fifo.Path()));
        EXPECT_EQ(Exit(), 1) << errors;
        EXPECT_NE(errors.find("not a regular file"), std::string::npos) << errors;
        EXPECT_FALSE(fifo.WasOpened()) << "a reader waited on the pipe";
    }
}

TEST_F(HostHostileFiles, ASessionWithAClipOfTwoToTheSixtyThreeSamplesIsRefusedWithWhy)
{
    const fs::path session = MakeSession(files / "hostile");
    std::string text = hvtest::ReadFile(session);
    const size_t clip = text.find("<audioClip ");
    ASSERT_NE(clip, std::string::npos) << text;
    const size_t duration = text.find(" duration=\"", clip);
    ASSERT_NE(duration, std::string::npos) << text;
    const size_t value = duration + std::string(" duration=\"").size();
    text.replace(value, text.find('"', value) - value, "9223372036854775807");
    hvtest::WriteFile(session, text);

    const std::string printed = Host("--open " + Quote(session) + " --session 'mixdown-new all " +
                                     (files / "mix.wav").string() + "'");
    EXPECT_EQ(Exit(), 1) << errors;
    EXPECT_NE(errors.find("the clip 1 of track 1 has a duration of 9223372036854775807 samples, beyond the "
                          "9007199254740992 samples a session can hold"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(files / "mix.wav"));
}

TEST_F(HostHostileFiles, ASaveOntoAFullDiskSaysTheFileAndTheCauseAndFailsTheRun)
{
    const fs::path session = MakeSession(files / "session");
    const hvtest::SmallTmpfs full(files / "full", 256 * 1024);
    if (!full.Mounted())
        GTEST_SKIP() << full.WhyNot();
    full.Fill();
    const fs::path target = full.Path() / "copy.hvsx";
    Host("--open " + Quote(session) + " --session 'save-as " + target.string() + "'");
    EXPECT_EQ(Exit(), 1) << errors;
    EXPECT_NE(errors.find(target.string() + " was not written (failed): The session file could not be written: "),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(HostHostileFiles, ABackupThatAFullDiskRefusesSaysTheFileAndTheCauseAndFailsTheRun)
{
    const fs::path session = MakeSession(files / "session");
    // The session's own folder has room; its backup folder has none.
    const hvtest::SmallTmpfs full(files / "session" / "Backup", 256 * 1024);
    if (!full.Mounted())
        GTEST_SKIP() << full.WhyNot();
    full.Fill();
    // An unchanged session gets no backup: a change does, within the second the interval is here.
    hvtest::WriteFile(files / "prefs" / "ApplicationSettings.xml",
                      "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section label=\"Multitrack\">"
                      "<KeyVal Key=\"MultitrackBackupInterval\" Type=\"int32\">1000</KeyVal>"
                      "</Section></Section></Section>");
    Host("--open " + Quote(session) + " --session 'add-marker 100 Mark' --idle 3");
    EXPECT_EQ(Exit(), 1) << errors;
    EXPECT_NE(errors.find("The session backup \"" + full.Path().string() + "/s_"), std::string::npos) << errors;
    EXPECT_NE(errors.find("was not written: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
}

TEST_F(HostHostileFiles, AFavoritesFileOfAMillionEntriesIsSetAsideWithAWarning)
{
    const fs::path prefs = files / "prefs";
    fs::create_directories(prefs);
    const fs::path favorites = prefs / "Favorites.xml";
    {
        std::ofstream out(favorites);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<proplist version=\"1\">\n  <float k=\"Version\">1</float>\n"
               "  <list k=\"Favorites\">\n";
        for (int i = 0; i < 1000000; ++i)
            out << "<bool k=\"e" << i << "\">true</bool>\n";
        out << "  </list>\n</proplist>\n";
    }
    const std::string before = hvtest::ReadFile(favorites);
    Host("--favorite 'add Gain6 SimpleAmplify GainAmmount=6'");
    EXPECT_EQ(Exit(), 0) << errors;
    EXPECT_NE(errors.find("hvhost: warning: The favorites file \"" + favorites.string() + "\" could not be read ("),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("too many entries"), std::string::npos) << errors;
    EXPECT_NE(errors.find("it is kept and moved aside before the favorites are next saved."), std::string::npos)
        << errors;
    // The change wrote a new list; the unread one is beside it, byte for byte.
    EXPECT_EQ(hvtest::ReadFile(prefs / "Favorites.unread-1.xml"), before);
    EXPECT_NE(hvtest::ReadFile(favorites).find("Gain6"), std::string::npos);
}

} // namespace
