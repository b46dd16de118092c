// --session "assets FILE": a session file of the test plug-in's text form, read through the
// session host, its files found beside it and opened, run as a program.

#include <sndfile.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

// Runs the host program's assets line on a text session and checks how each listed file is
// resolved. The fixture first sets up isolated folders and installs the session plug-in that reads
// .txs files, so it must be in place before the host starts. The first test covers a stale
// absolute path, a relative path, a file that no clip uses and a lost file. The second covers
// input that cannot be read at all, where the exit status must not be zero.
class HostSessionAssets : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The base class goes first, because AppDir is used on the next line to build the plug-in
        // folder.
        hvtest::IsolatedFolders::SetUp();
        const fs::path plugins = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(plugins);
        fs::copy_file(fs::path(HV_TEST_SESSION_MODULE_DIR) / "Good.hses", plugins / "Good.hses");
    }
    static void Wav(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(mediatest::WriteSoundFile(path.string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 4800));
    }

    hvtest::TempDir folder_;
};

TEST_F(HostSessionAssets, ListsWhereEachFileWasFoundAndCountsTheMissing)
{
    const fs::path session = folder_ / "S";
    Wav(session / "beside.wav");
    Wav(session / "Media" / "take.wav");
    Wav(session / "unused.wav");
    // Clips use files 1, 2 and 4 but not 3, and lost.wav is never written. File 1 names a folder
    // that does not exist, so it can only be found by its name beside the session.
    hvtest::WriteFile(session / "Mix.txs", "name Mix\nrate 48000\n"
                                           "file 1 /no/longer/here/beside.wav\n"
                                           "file 2 Media/take.wav\n"
                                           "file 3 " + (session / "unused.wav").string() + "\n"
                                           "file 4 " + (session / "lost.wav").string() + "\n"
                                           "track 1 Voice\nclip 1\nclip 2\nclip 4\n");
    int status = 0;
    std::string errors;
    const std::string out =
        hosttest::RunHost("--session \"assets " + (session / "Mix.txs").string() + "\"", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(out.find("  file 1 found " + (session / "beside.wav").string() + " audio document=\"beside.wav\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  file 2 found " + (session / "Media" / "take.wav").string() +
                       " audio document=\"take.wav\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  file 3 found " + (session / "unused.wav").string() +
                       " unreferenced document=\"unused.wav\"\n"),
              std::string::npos)
        << out;
    // A missing file still counts as audio because clip 4 uses it, and a dash stands where the
    // document name would be. Missing files alone do not fail the run.
    EXPECT_NE(out.find("  file 4 missing audio document=-\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  not-found 1\n"), std::string::npos) << out;

    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find(" assets FILE\n"), std::string::npos) << help;
}

TEST_F(HostSessionAssets, AFileNoPlugInReadsFailsTheLine)
{
    hvtest::WriteFile(folder_ / "Mix.nope", "name Mix\n");
    int status = 0;
    std::string errors;
    hosttest::RunHost("--session \"assets " + (folder_ / "Mix.nope").string() + "\" --session plugins", status, errors);
    EXPECT_NE(status, 0);
    EXPECT_NE(errors.find("no session plug-in reads .nope files"), std::string::npos) << errors;
    // The plug-in does read .txs, so this refusal comes from the file not existing.
    hosttest::RunHost("--session \"assets " + (folder_ / "none.txs").string() + "\"", status, errors);
    EXPECT_NE(status, 0);
    EXPECT_NE(errors.find("no session file"), std::string::npos) << errors;
}

} // namespace
