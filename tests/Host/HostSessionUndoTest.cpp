// hvhost's session edits undone as a person runs them: a removed bus comes back with what fed it,
// and a razor through a crossfade keeps the fades the session plays.

#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "TempFolders.h"

namespace {

class HostSessionUndo : public hvtest::IsolatedFolders {
protected:
    std::string Run(const std::string& lines)
    {
        const std::string prefs = "--prefs '" + (files_ / "prefs").string() + "'";
        const std::string session = (files_ / "s.hvsx").string();
        const std::string a = hosttest::WriteRampWav((files_ / "a.wav").string(), 2, 48000, 48000);
        return hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo' --session 'insert " + a + "'" +
                                     lines,
                                 status_, errors_);
    }
    /// What the run printed after the last occurrence of the line.
    std::string AfterLast(const std::string& printed, const std::string& line) const
    {
        const size_t at = printed.rfind(line + "\n");
        return at == std::string::npos ? std::string() : printed.substr(at + line.size() + 1);
    }

    hvtest::TempDir files_;
    int status_ = 0;
    std::string errors_;
};

TEST_F(HostSessionUndo, UndoingABusRemovalRoutesTheTrackToItAgain)
{
    const std::string printed = Run(" --session 'add-bus stereo' --session tracks");
    // The bus's row and id, as the listing gives them.
    const size_t bus = printed.rfind(" bus \"");
    ASSERT_NE(bus, std::string::npos) << printed;
    const size_t row = printed.rfind("  ", bus) + 2;
    const std::string busRow = printed.substr(row, bus - row);
    const size_t id = printed.find(" id ", bus) + 4;
    const std::string busID = printed.substr(id, printed.find(' ', id) - id);

    const std::string undone =
        Run(" --session 'add-bus stereo' --session 'route 1 output " + busID + "' --session 'remove-track " + busRow +
            "' --session tracks --session undo --session tracks");
    const std::string removed = AfterLast(undone.substr(0, undone.rfind("undo\n")), "tracks");
    EXPECT_EQ(removed.find(" bus \""), std::string::npos) << undone;
    EXPECT_NE(removed.find("\"Track 1\" id "), std::string::npos) << undone;
    EXPECT_EQ(removed.substr(0, removed.find("\n")).find("output track " + busID), std::string::npos)
        << "the track goes to the master while the bus is gone\n"
        << undone;
    const std::string back = AfterLast(undone, "tracks");
    EXPECT_NE(back.substr(0, back.find("\n")).find("output track " + busID + " "), std::string::npos) << undone;
    EXPECT_NE(back.find(" bus \""), std::string::npos) << undone;
    ASSERT_TRUE(WIFEXITED(status_)) << errors_;
    EXPECT_EQ(WEXITSTATUS(status_), 0) << errors_;
}

} // namespace
