// --session "save-with-media" and "collect-media": a session of two generated WAVs (one in the
// session's folder, one in a folder beside it) written with copies of its files, opened again
// and mixed down to the same samples as the original; its media collected at another rate.

#include <sndfile.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

// Each test appends its own commands to the session that Made() describes, so a change to the two
// files or their places alters the lengths and paths expected throughout.
class HostSessionMedia : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The override replaces the base version, so leaving out this call would skip the folder
        // isolation.
        IsolatedFolders::SetUp();
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        // copy_file makes no folders and throws when it fails, so the whole path has to exist
        // first.
        fs::create_directories(folder);
        fs::copy_file(HV_NATIVE_SESSION_MODULE, folder / "NativeSession.hses");
        fs::create_directories(P("Mix"));
        // "Mix2" begins with "Mix", so a bare prefix comparison of paths would wrongly count b.wav
        // as inside the session's folder.
        fs::create_directories(P("Mix2"));
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // its sounds.
        ASSERT_TRUE(mediatest::WriteSoundFile(P("Mix/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 9600));
        ASSERT_TRUE(mediatest::WriteSoundFile(P("Mix2/b.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 14400));
    }
    std::string P(const std::string& name) const { return (TempFolder() / name).string(); }
    std::string Made() const
    {
        // The text ends in a space so that a test can append its next option directly. b.wav is
        // placed at 4800 and, being 14400 long, ends at 19200.
        return "--session 'new " + P("Mix/Song.hvsx") + " 48000 stereo' --session 'add-clip " + P("Mix/a.wav") +
               "' --session 'add-clip " + P("Mix2/b.wav") + " track=2 at=4800' ";
    }
};

TEST_F(HostSessionMedia, TheWrittenSessionPointsAtTheCopiesAndMixesTheSame)
{
    int status = 0;
    std::string errors;
    // The mixdown stands before the save, so original.wav is rendered from the files the clips
    // were added with, not from the copies.
    const std::string out = hosttest::RunHost(
        Made() + "--session 'mixdown-new all " + P("original.wav") + "' --session 'save-with-media " + P("Mix/Song.hvsx") + "'",
        status, errors);
    ASSERT_EQ(status, 0) << errors;
    const std::string copies = P("Mix/Song_CopiedFiles");
    // With no rate given, the copies keep 48000 Hz and their lengths. a.wav is copied too,
    // although it already lies in the session's folder, because skip-inside is not set.
    EXPECT_NE(out.find("  copied " + copies + "/a.wav rate=48000 length=9600\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  copied " + copies + "/b.wav rate=48000 length=14400\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  wrote " + P("Mix/Song.hvsx") + "\n"), std::string::npos) << out;

    // A new run reads the session back from disk, so the paths found are those written, not ones
    // held in memory.
    const std::string read = hosttest::RunHost("--session 'read " + P("Mix/Song.hvsx") + "'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(read.find(copies + "/a.wav"), std::string::npos) << read;
    EXPECT_NE(read.find(copies + "/b.wav"), std::string::npos) << read;

    hosttest::RunHost("--open " + P("Mix/Song.hvsx") + " --session 'mixdown-new all " + P("reopened.wav") + "'", status,
                      errors);
    ASSERT_EQ(status, 0) << errors;
    const mediatest::SoundFile original = mediatest::ReadSoundFile(P("original.wav"));
    const mediatest::SoundFile reopened = mediatest::ReadSoundFile(P("reopened.wav"));
    ASSERT_EQ(original.channels, 2);
    EXPECT_EQ(reopened.frames, original.frames);
    // The samples must match exactly: the copies kept their rate, so no conversion comes between
    // the two mixdowns.
    EXPECT_EQ(reopened.samples, original.samples);
}

TEST_F(HostSessionMedia, SkippingTheSessionsFolderCopiesOnlyWhatLiesOutsideIt)
{
    int status = 0;
    std::string errors;
    const std::string out =
        hosttest::RunHost(Made() + "--session 'save-with-media " + P("Mix/Song.hvsx") + " skip-inside=1'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    // The " rate" after the name limits the search to the line that reports a copy; the name alone
    // may also appear where the add-clip command is printed.
    EXPECT_EQ(out.find("/a.wav rate"), std::string::npos) << out;
    EXPECT_NE(out.find("  copied " + P("Mix/Song_CopiedFiles") + "/b.wav"), std::string::npos) << out;
}

TEST_F(HostSessionMedia, CollectedMediaComeAtTheRateAsked)
{
    int status = 0;
    std::string errors;
    const std::string out =
        hosttest::RunHost(Made() + "--session 'collect-media " + P("Collected") + " rate=44100'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    // Lengths scale by 44100/48000: 9600 becomes 8820 and 14400 becomes 13230. The test never
    // creates the "Collected" folder, so the command has to.
    EXPECT_NE(out.find("  copied " + P("Collected") + "/a.wav rate=44100 length=8820\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  copied " + P("Collected") + "/b.wav rate=44100 length=13230\n"), std::string::npos) << out;
}

TEST_F(HostSessionMedia, BadWordsFailWithTheirReason)
{
    // The first two rows are well formed with a value just below its range and exit with 1. The
    // last two, a flag of 2 and an option that collect-media does not take, are answered with the
    // usage text and exit with 2.
    const struct {
        std::string line;
        std::string message;
    } rows[] = {
        {"save-with-media " + P("Mix/Song.hvsx") + " rate=0", "the rate must be 1 to 768000"},
        {"save-with-media " + P("Mix/Song.hvsx") + " handles=-1", "the handles must be 0 to 3600 seconds"},
        {"save-with-media " + P("Mix/Song.hvsx") + " skip-inside=2", "expected save-with-media PATH"},
        {"collect-media " + P("Collected") + " handles=1", "expected collect-media FOLDER"},
    };
    for (const auto& r : rows) {
        // Declared inside the loop, so no row can pass on the status or message of the row before.
        int status = 0;
        std::string errors;
        hosttest::RunHost(Made() + "--session '" + r.line + "'", status, errors);
        // A line wrong as written is a usage error.
        EXPECT_EQ(WEXITSTATUS(status), r.message.rfind("expected ", 0) == 0 ? 2 : 1) << r.line;
        EXPECT_NE(errors.find(r.message), std::string::npos) << r.line << ": " << errors;
    }
}

} // namespace
