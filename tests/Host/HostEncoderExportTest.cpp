// --session "export-qenc": a session handed to the encoder application. No encoder is installed
// here, so the hand-off fails with the connection error and the work folder goes again; a work
// folder that exists already is refused and kept; without a writer for the encoder's project
// format nothing starts.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

// Builds a small session with hvhost, asks for its export to the encoder application and checks
// the exit status, the error text and what is left on disk. Each test runs the host as a separate
// process inside isolated folders, which SetUp fills with the session module and one sound file.
// HV_DEBUG_DB, set in the test's own environment, reaches those processes and selects the
// session-file form of the export. Made() supplies the options that build the session, and each
// test appends its export line to them.
class HostEncoderExport : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        // copy_file creates no folders, so the folder has to be there first.
        fs::create_directories(folder);
        fs::copy_file(HV_NATIVE_SESSION_MODULE, folder / "NativeSession.hses");
        // Serves as the source of both clips and, in the refusals, as the destination that exists
        // already.
        ASSERT_TRUE(mediatest::WriteSoundFile(P("a.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 9600));
        // The session description as a session file: the encoder's own project format has no
        // writer here.
        ::setenv("HV_DEBUG_DB", "ExportWithQenc.ExportAsHvsx=true", 1);
    }
    // The variable belongs to the whole test process and would otherwise reach the hosts that
    // later tests start.
    void TearDown() override
    {
        ::unsetenv("HV_DEBUG_DB");
        IsolatedFolders::TearDown();
    }
    std::string P(const std::string& name) const { return (TempFolder() / name).string(); }
    std::string Made() const
    {
        // The session starts without tracks, so the two added are tracks 1 and 2. The second clip
        // starts at 2400 and ends at 2400 + 9600 = 12000. The trailing space lets a caller append
        // its own option directly.
        return "--session 'new " + P("S.hvsx") + " 48000 stereo tracks=none' --session 'add-track stereo' "
               "--session 'add-track stereo' --session 'add-clip " + P("a.wav") + " track=1' --session 'add-clip " +
               P("a.wav") + " track=2 at=2400' ";
    }
};

TEST_F(HostEncoderExport, WithoutAnEncoderTheHandOffFailsAndTheWorkFolderGoes)
{
    int status = 0;
    std::string errors;
    hosttest::RunHost(Made() + "--session 'export-qenc " + P("W") + " " + P("out/D.mp4") + " Stereo 1 2'", status, errors);
    // WEXITSTATUS means something only after a normal exit, so a host ended by a signal fails here
    // too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(errors.find("Failed to connect to Orvane Qenc Encoder."), std::string::npos) << errors;
    // The host removes the work folder it made for the failed hand-off, and no destination file
    // appears.
    EXPECT_FALSE(fs::exists(P("W")));
    EXPECT_FALSE(fs::exists(P("out/D.mp4")));
}

TEST_F(HostEncoderExport, RefusedLinesSayWhyAndTouchNothing)
{
    struct Case {
        const char* what;
        std::string line;
        std::string message;
        bool flag;
    };
    // Puts a file into the folder that the first case names, so the read after the loop can tell a
    // folder left alone from one emptied or made anew.
    hvtest::WriteFile(fs::path(P("Kept")) / "inside.txt", "kept");
    // Each case names a work folder of its own, so nothing one leaves behind can cause the refusal
    // of another. An empty message leaves only the exit status to check.
    const Case cases[] = {
        {"an existing work folder", "export-qenc " + P("Kept") + " " + P("D.mp4") + " Stereo 1",
         "The directory \"" + P("Kept") + "\" already exists.", true},
        {"an existing destination", "export-qenc " + P("W2") + " " + P("a.wav") + " Stereo 1",
         "The file \"" + P("a.wav") + "\" already exists.", true},
        {"no writer for the project format", "export-qenc " + P("W3") + " " + P("D.mp4") + " Stereo 1 empty",
         "No session writer for the encoder's project format.", false},
        {"an unknown row", "export-qenc " + P("W4") + " " + P("D.mp4") + " Stereo 9", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed for this one run; the end of the loop sets it again, so the cases after it get
        // the session-file form back.
        if (!c.flag)
            ::unsetenv("HV_DEBUG_DB");
        int status = 0;
        std::string errors;
        hosttest::RunHost(Made() + "--session '" + c.line + "'", status, errors);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        if (!c.message.empty())
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        ::setenv("HV_DEBUG_DB", "ExportWithQenc.ExportAsHvsx=true", 1);
    }
    EXPECT_EQ(hvtest::ReadFile(fs::path(P("Kept")) / "inside.txt"), "kept");
    EXPECT_FALSE(fs::exists(P("D.mp4")));
    // These work folders did not exist before, so a line refused for its format or its row must
    // leave none behind.
    EXPECT_FALSE(fs::exists(P("W3")));
    EXPECT_FALSE(fs::exists(P("W4")));

    int status = 0;
    std::string errors;
    const std::string help = hosttest::RunHost("--help", status, errors);
    EXPECT_NE(help.find("export-qenc WORK_FOLDER DESTINATION PRESET ROW|empty..."), std::string::npos);
}

} // namespace
