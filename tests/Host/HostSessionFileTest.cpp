// --session "read" and "convert": session files through their plug-ins, run as a program over the
// native session module and the session host's text-format test module.

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

// Runs the host program on session files: a text session goes to the native format and back, the
// records read at each stage are compared with stored ones, and bad input must fail with its
// message. SetUp gives each test a plug-in folder holding the two modules, so the host can find
// both formats. Lines given in one run are carried out in order, and later ones read the files
// that earlier ones wrote. Trees cuts the printed text into one block per read, so that whole sets
// of records can be compared.
class HostSessionFile : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(folder);
        // copy_file without options fails on a target that already exists, so the folder must not
        // hold these modules yet.
        fs::copy_file(HV_NATIVE_SESSION_MODULE, folder / "NativeSession.hses");
        fs::copy_file(fs::path(HV_TEST_SESSION_MODULE_DIR) / "Good.hses", folder / "Good.hses");
    }
    std::string P(const std::string& name) const { return (TempFolder() / name).string(); }
};

/// The blocks of tree lines the run printed, one per `read` line.
std::vector<std::string> Trees(const std::string& out)
{
    std::vector<std::string> trees;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // A line with "read " in its first column opens a block, and indented lines join the
        // newest one. Indented lines before the first read are dropped, so the output of two
        // converts followed by three reads gives three blocks.
        if (line.rfind("read ", 0) == 0)
            trees.emplace_back();
        else if (!trees.empty() && line.rfind("  ", 0) == 0)
            trees.back() += line + "\n";
    }
    return trees;
}

TEST_F(HostSessionFile, ConvertsToTheNativeFormatAndBackWithTheSameRecords)
{
    // Track numbers with a gap and names with spaces: renumbering the tracks or cutting a name at
    // its space would show in the comparison of a.txs with c.txs.
    hvtest::WriteFile(TempFolder() / "a.txs", "name My Session\nrate 44100\ntrack 3 Drums\ntrack 7 Bass line\n");
    int status = 0;
    std::string errors;
    const std::string out = hosttest::RunHost("--session \"convert " + P("a.txs") + " " + P("b.hvsx") +
                                                  "\" --session \"convert " + P("b.hvsx") + " " + P("c.txs") +
                                                  "\" --session \"read " + P("a.txs") + "\" --session \"read " +
                                                  P("b.hvsx") + "\" --session \"read " + P("c.txs") + "\"",
                                              status, errors);
    ASSERT_EQ(status, 0) << errors;
    const std::vector<std::string> trees = Trees(out);
    ASSERT_EQ(trees.size(), 3u) << out;
    const std::string expected = hvtest::ReadFile(hvtest::DataDir() / "NativeSession" / "two-tracks.tree");
    // Empty expected text would equal three empty blocks, and the loop below would pass without
    // comparing a record.
    ASSERT_FALSE(expected.empty());
    for (const std::string& tree : trees)
        EXPECT_EQ(tree, expected);
    EXPECT_EQ(hvtest::ReadFile(TempFolder() / "c.txs"), hvtest::ReadFile(TempFolder() / "a.txs"));
    // Shows that the middle file really is in the native format; a plain copy of the text would
    // also survive the round trip.
    EXPECT_NE(hvtest::ReadFile(TempFolder() / "b.hvsx").find("<hvsx version=\"1\""), std::string::npos);
    // The text module's own warning on each of its reads.
    EXPECT_NE(errors.find("warning: imported by the test module"), std::string::npos) << errors;
}

// Run as a program of its own (not by CTest, which names the folder, and from another folder),
// the suite still finds the records it compares with.
TEST_F(HostSessionFile, FindsTheRecordsItComparesWithFromAnyWorkingDirectory)
{
    const fs::path before = fs::current_path();
    fs::create_directories(TempFolder());
    hvtest::ScopedEnvironment notByCTest("HV_TEST_DATA", std::nullopt);
    fs::current_path(TempFolder());
    const fs::path expected = hvtest::DataDir() / "NativeSession" / "two-tracks.tree";
    // Looked up while the temporary folder is still current, because a relative path would resolve
    // differently once the old folder is back.
    const bool found = fs::is_regular_file(expected);
    // The working directory belongs to the whole process, so later tests would inherit the change.
    fs::current_path(before);
    EXPECT_TRUE(found) << expected;
}

TEST_F(HostSessionFile, ADamagedFileFailsWithItsMessage)
{
    // Well-formed markup with a sample rate that is no number, so the failure comes from the value
    // and not from the syntax.
    hvtest::WriteFile(TempFolder() / "bad.hvsx", "<hvsx version=\"1\" sampleRate=\"fast\"/>");
    struct Case {
        std::string line;
        std::string message;
    } cases[] = {
        {"read " + P("bad.hvsx"),
         "The file is either corrupt or using an unsupported format: The session file is damaged: line 1, column "},
        {"convert " + P("bad.hvsx") + " " + P("out.hvsx"), "The session file is damaged: line 1, column "},
        {"read " + P("none.wav"), "no session plug-in reads \".wav\" files"},
        {"read", "expected read FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int status = 0;
        std::string errors;
        hosttest::RunHost("--session \"" + c.line + "\"", status, errors);
        EXPECT_NE(status, 0);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
    // The failed convert must not leave an output file behind.
    EXPECT_FALSE(fs::exists(TempFolder() / "out.hvsx"));
}

TEST_F(HostSessionFile, ListsTheNativeModuleAndItsVerbs)
{
    int status = 0;
    const std::string out = hosttest::RunHost("--session plugins", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("  plugin e4fe4447-02d0-44c6-90c8-89d5083fcd26 module=NativeSession state=loaded "
                       "description=\"Halvern Session\" inputs=hvsx outputs=hvsx\n"),
              std::string::npos)
        << out;
    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find(" read FILE\n"), std::string::npos) << help;
    EXPECT_NE(help.find(" convert IN OUT\n"), std::string::npos) << help;
}

} // namespace
