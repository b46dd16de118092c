// --session "export-mixdown": a session's masters and named tracks mixed down and saved one file
// at a time beside a base file, printed in order and readable again; an export whose save fails
// stops there; lines it refuses.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

// Each test builds its session anew on the host's command line, so the tests share no session,
// just the clip a.wav that SetUp writes into the test's own folder.
class HostMixdownExport : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The base class goes first, because P() needs the temp folder to exist before the clip is
        // written.
        IsolatedFolders::SetUp();
        ASSERT_TRUE(mediatest::WriteSoundFile(P("a.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 9600));
    }
    // With an empty name the result ends in a separator, which lets RefusedLines put its words
    // straight behind it.
    std::string P(const std::string& name) const { return (TempFolder() / name).string(); }
    /// A session made with new and two add-clip tracks, the second renamed Vox.
    std::string Made() const
    {
        // tracks=none starts the session empty, so the two added tracks are numbers 1 and 2, as
        // the later words assume. The steps run in this order: a clip or a new name needs its
        // track to be there first.
        return "--session 'new " + P("S.hvsx") + " 48000 stereo tracks=none' --session 'add-track stereo' "
               "--session 'add-track stereo' --session 'add-clip " + P("a.wav") + " track=1' --session 'add-clip " +
               P("a.wav") + " track=2' --session 'rename-track 2 Vox' ";
    }
    // The exit code means something only if the process ended by itself, so a host killed by a
    // signal matches no code.
    static bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

TEST_F(HostMixdownExport, MastersAndATrackEachToTheirOwnFileInOrder)
{
    int status = 0;
    std::string errors;
    // The test does not make the out folder, so the export has to.
    const std::string out = hosttest::RunHost(
        Made() + "--session 'export-mixdown " + P("out/Mix.wav") + " masters=mono,stereo tracks=Vox'", status, errors);
    ASSERT_TRUE(ExitedWith(status, 0)) << errors << out;
    const std::string mono = P("out/Mix_Mono.wav"), stereo = P("out/Mix_Stereo.wav"), vox = P("out/Mix_Vox.wav");
    // The line break is part of the search, so a longer file name that starts the same does not
    // match.
    const size_t first = out.find("  wrote " + mono + "\n");
    const size_t second = out.find("  wrote " + stereo + "\n");
    const size_t third = out.find("  wrote " + vox + "\n");
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    ASSERT_NE(third, std::string::npos) << out;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    const struct {
        std::string path;
        int channels;
    } files[] = {{mono, 1}, {stereo, 2}, {vox, 2}};
    for (const auto& file : files) {
        EXPECT_EQ(mediatest::ReadSoundFile(file.path).channels, file.channels) << file.path;
        const std::string info = hosttest::RunHost("--open '" + file.path + "' --edit info", status, errors);
        EXPECT_TRUE(ExitedWith(status, 0)) << errors;
        // 9600 frames is the length of the one clip on each track: the mix ends with it and adds
        // no tail.
        EXPECT_EQ(mediatest::ReadSoundFile(file.path).frames, 9600) << file.path;
    }
}

TEST_F(HostMixdownExport, ASaveThatFailsStopsTheExport)
{
    // `monoWritten` tells whether the first file was saved before the failure: yes if just the
    // stereo name is blocked, no if the whole folder is.
    struct Case {
        const char* what;
        bool readOnly;
        bool monoWritten;
    };
    const Case cases[] = {
        {"a folder where the stereo file goes", false, true},
        {"a read-only folder", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readOnly && ::geteuid() == 0)
            continue; // permissions do not hold the super-user back
        // Clears what the case before left, so that a file found below was written by this run.
        fs::remove_all(P("out"));
        fs::create_directories(P("out"));
        // Read and search rights remain, so the checks below can still look into the folder. In
        // the other case a folder with something in it takes the stereo file's name, so the file
        // can neither be written over it nor replace it.
        if (c.readOnly)
            fs::permissions(P("out"), fs::perms::owner_read | fs::perms::owner_exec);
        else
            fs::create_directories(P("out/Mix_Stereo.wav/inside"));
        int status = 0;
        std::string errors;
        hosttest::RunHost(Made() + "--session 'export-mixdown " + P("out/Mix.wav") + " masters=mono,stereo tracks=Vox'",
                          status, errors);
        EXPECT_TRUE(ExitedWith(status, 1)) << errors;
        EXPECT_NE(errors.find("the mixdown export stopped: "), std::string::npos) << errors;
        EXPECT_EQ(fs::exists(P("out/Mix_Mono.wav")), c.monoWritten);
        // Asks for a regular file, because in the first case a folder of that name exists.
        EXPECT_FALSE(fs::is_regular_file(P("out/Mix_Stereo.wav")));
        EXPECT_FALSE(fs::exists(P("out/Mix_Vox.wav")));
        // Gives the rights back, or the folder's contents could not be removed later.
        fs::permissions(P("out"), fs::perms::owner_all);
    }
}

TEST_F(HostMixdownExport, RefusedLines)
{
    struct Case {
        std::string words;
        int code;
    };
    // Code 2 is for words the command does not know, code 1 for words it understands but cannot
    // carry out on this session or file type.
    const Case cases[] = {
        // wrong as written: usage errors
        {"out/Mix.wav masters=quad", 2},
        {"out/Mix.wav style=most", 2},
        {"out/Mix.wav tracks=Drums", 1},
        {"out/Mix.xyz", 1},
        {"out/Mix.wav format=flac", 1},
        {"out/Mix.wav style=selection", 1}, // nothing selected: nothing to mix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        int status = 0;
        std::string errors;
        hosttest::RunHost(Made() + "--session 'export-mixdown " + P("") + c.words + "'", status, errors);
        EXPECT_TRUE(ExitedWith(status, c.code)) << status << errors;
    }
    EXPECT_FALSE(fs::exists(P("out/Mix.wav")));
    int status = 0;
    std::string errors;
    EXPECT_NE(hosttest::RunHost("--help", status, errors)
                  .find("export-mixdown BASE [masters=mono,stereo,5.1] [tracks=NAME,...] [style=all|selection|clips]"),
              std::string::npos);
}

} // namespace
