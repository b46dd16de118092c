// hvhost's --cd lines as a person runs them: a layout of two open files edited, listed, undone,
// and the lines it refuses.

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "TempFolders.h"

namespace {

class HostCDLayout : public hvtest::IsolatedFolders {
protected:
    std::string Run(const std::string& lines)
    {
        const std::string a = hosttest::WriteRampWav((files_ / "a.wav").string(), 2, 44100, 5 * 44100);
        const std::string b = hosttest::WriteRampWav((files_ / "b.wav").string(), 2, 48000, 6 * 48000);
        return hosttest::RunHost("--prefs '" + (files_ / "prefs").string() + "' --open '" + a + "' --open '" + b +
                                     "' --cd new " + lines,
                                 status_, errors_);
    }
    /// The track lines a "tracks" line printed, from its first occurrence at or after `from`.
    static std::string TracksAfter(const std::string& printed, size_t& from)
    {
        const size_t at = printed.find("tracks\r\n", from);
        if (at == std::string::npos)
            return {};
        const size_t begin = at + 8, end = printed.find("  tracks ", begin);
        from = end;
        return printed.substr(begin, end - begin);
    }

    hvtest::TempDir files_;
    int status_ = 0;
    std::string errors_;
};

TEST_F(HostCDLayout, TracksAreAddedTitledMovedAndUndone)
{
    const std::string printed =
        Run("--cd 'add a b' --cd 'text 1 title Intro' --cd 'move 2 to=1' --cd tracks --cd undo --cd tracks");
    ASSERT_EQ(WEXITSTATUS(status_), 0) << errors_;
    size_t from = 0;
    EXPECT_EQ(TracksAfter(printed, from), "  1 \"b\" 0 264600 88200 \"b.wav\"\r\n"
                                          "  2 \"Intro\" 0 220500 88200 \"a.wav\"\r\n")
        << printed;
    EXPECT_EQ(TracksAfter(printed, from), "  1 \"Intro\" 0 220500 88200 \"a.wav\"\r\n"
                                          "  2 \"b\" 0 264600 88200 \"b.wav\"\r\n")
        << printed;
    EXPECT_NE(printed.find("add a b\r\n  tracks 2, length 661500 (00:00:15.000), newest entry \"Add CD Tracks\""),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("newest entry \"Set Track Title\""), std::string::npos);
}

TEST_F(HostCDLayout, ARefusedLineSaysWhyAndEndsTheRun)
{
    const struct {
        std::string lines;
        std::string why;
    } rows[] = {
        {"--cd 'add nope' --cd tracks", "CD layout \"add nope\": no open waveform document is named \"nope\""},
        {"--cd 'add a' --cd 'pause 2 1s'", "CD layout \"pause 2 1s\": there is no track 2"},
        {"--cd 'add a' --cd 'text 1 mcn 123'", "CD layout \"text 1 mcn 123\": mcn is the disc's alone"},
        {"--cd 'add-markers a'", "CD layout \"add-markers a\": \"a\" has no such CD-track range marker"},
        {"--cd redo", "CD layout \"redo\": there is nothing to redo"},
    };
    for (const auto& row : rows) {
        const std::string printed = Run(row.lines);
        EXPECT_EQ(WEXITSTATUS(status_), 1) << row.lines;
        EXPECT_NE(errors_.find(row.why), std::string::npos) << errors_;
        EXPECT_EQ(printed.find("\r\ntracks\r\n"), std::string::npos) << printed; // no later line ran
    }
    int status = 0;
    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find("--cd \"VERB ARGS\""), std::string::npos);
    EXPECT_NE(help.find("add-markers NAME [MARKER...] [at=N]"), std::string::npos);
}

TEST_F(HostCDLayout, ASavedLayoutOpensWithTheSameTracksAndWarnsOfMissingFiles)
{
    const std::string layout = (files_ / "l.hvcd").string();
    const std::string first = Run("--cd 'add a b' --cd 'text 2 title Second' --cd 'pause 1 0' --cd tracks --cd 'save " +
                                  layout + "'");
    ASSERT_EQ(WEXITSTATUS(status_), 0) << errors_;
    EXPECT_NE(first.find("  saved \"" + layout + "\"\r\n"), std::string::npos) << first;
    size_t from = 0;
    const std::string saved = TracksAfter(first, from);
    ASSERT_FALSE(saved.empty()) << first;

    int status = 0;
    std::string errors;
    const std::string prefs = "--prefs '" + (files_ / "prefs").string() + "'";
    const std::string second = hosttest::RunHost(prefs + " --open '" + layout + "' --cd tracks", status, errors);
    ASSERT_EQ(WEXITSTATUS(status), 0) << errors;
    from = 0;
    EXPECT_EQ(TracksAfter(second, from), saved) << second;

    // Without b.wav: the layout opens with a's track and says what it could not find.
    std::filesystem::remove(files_ / "b.wav");
    const std::string third = hosttest::RunHost(prefs + " --open '" + layout + "' --cd tracks", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_NE(errors.find("warning: \"" + layout + "\": 1 of the 2 files referenced"), std::string::npos) << errors;
    EXPECT_NE(errors.find("1 track was not able to be created"), std::string::npos) << errors;
    from = 0;
    EXPECT_EQ(TracksAfter(third, from), saved.substr(0, saved.find("\r\n") + 2)) << third;

    // A damaged layout file is a failed open.
    std::ofstream(files_ / "bad.hvcd") << "<hvcd><cdlayout>";
    hosttest::RunHost(prefs + " --open '" + (files_ / "bad.hvcd").string() + "'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("General Session Error"), std::string::npos) << errors;
}

TEST_F(HostCDLayout, BurnsCopiesIntoImageFoldersAndRefusesTooShortALayout)
{
    const std::string img = (files_ / "img").string();
    const std::string printed = Run("--cd 'add a b' --cd 'burn " + img + " copies=2'");
    ASSERT_EQ(WEXITSTATUS(status_), 0) << errors_;
    for (const char* copy : {"Copy 1", "Copy 2"}) {
        const std::string folder = img + "/" + copy;
        EXPECT_NE(printed.find("Burned 2 tracks into \"" + folder + "\"\r\n"), std::string::npos) << printed;
        std::ifstream toc(folder + "/toc.txt");
        std::string text((std::istreambuf_iterator<char>(toc)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("STATUS finished"), std::string::npos) << text;
    }

    const std::string s = hosttest::WriteRampWav((files_ / "s.wav").string(), 2, 44100, 3 * 44100);
    int status = 0;
    std::string errors;
    hosttest::RunHost("--prefs '" + (files_ / "prefs").string() + "' --open '" + s +
                          "' --cd new --cd 'add s' --cd 'burn " + (files_ / "img2").string() + "'",
                      status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("shorter than an audio CD takes"), std::string::npos) << errors;
}

} // namespace
