// --session "save", "save-as" and "export-copy": the open session written through the native
// session module and read back with "read"; a write that cannot be made exits 1 and says why.

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

class HostSessionSave : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(folder);
        fs::copy_file(HV_NATIVE_SESSION_MODULE, folder / "NativeSession.hses");
        for (const char* name : {"a.wav", "b.wav"})
            ASSERT_TRUE(mediatest::WriteSoundFile(P(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 9600));
    }
    std::string P(const std::string& name) const { return (TempFolder() / name).string(); }
    /// The lines that make the session S.hvsx: two clips, a marker and a selection.
    std::string Made() const
    {
        return "--session 'new " + P("S.hvsx") + " 48000 stereo' --session 'add-clip " + P("a.wav") +
               "' --session 'add-clip " + P("b.wav") + " track=2 at=9600' --session 'add-marker 4800 Intro' " +
               "--session 'select-time 0 9600' ";
    }
};

TEST_F(HostSessionSave, ASavedSessionReadsBackWithItsClipsMarkerAndSelection)
{
    int status = 0;
    std::string errors;
    const std::string out = hosttest::RunHost(Made() + "--session save --session info", status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(out.find("  wrote " + P("S.hvsx") + "\n"), std::string::npos) << out;
    const std::string read = hosttest::RunHost("--session 'read " + P("S.hvsx") + "'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(read.find("a.wav"), std::string::npos) << read;
    EXPECT_NE(read.find("b.wav"), std::string::npos) << read;
    EXPECT_NE(read.find("Intro"), std::string::npos) << read;
    EXPECT_NE(read.find("selection \"0 9600\""), std::string::npos) << read;
}

TEST_F(HostSessionSave, AWriteThatCannotBeMadeExitsOneAndLeavesTheSession)
{
    // A folder nobody may write into; the superuser may write anywhere, so it gets a file in its
    // place, which no one can write into.
    const fs::path blocked = TempFolder() / "locked";
    if (::geteuid() == 0) {
        hvtest::WriteFile(blocked, "not a folder");
    } else {
        fs::create_directories(blocked);
        fs::permissions(blocked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    struct Case {
        std::string line;
        std::string message;
        std::string unwritten;
    } cases[] = {
        {"save-as " + (blocked / "T.hvsx").string(), (blocked / "T.hvsx").string() + " was not written (failed): ",
         (blocked / "T.hvsx").string()},
        {"export-copy " + P("C.hvsx") + " handler=0f4d3c2b-1a09-4877-a665-544332211000",
         "no session plug-in has the identifier 0f4d3c2b-1a09-4877-a665-544332211000", P("C.hvsx")},
        {"save-as " + P("T.wav"), "writes no \".wav\" files", P("T.wav")},
        {"save-as " + P("T.hvsx") + " handler=nonsense", "not a handler identifier: nonsense", P("T.hvsx")},
        {"save-as " + P("T.hvsx") + " metadata=maybe", "expected save-as PATH", P("T.hvsx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int status = 0;
        std::string errors;
        const std::string out = hosttest::RunHost(Made() + "--session '" + c.line + "' --session info", status, errors);
        // A line wrong as written is a usage error.
        const int expected = c.message.rfind("expected ", 0) == 0 ? 2 : 1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected) << status;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_NE(out.find(P("S.hvsx")), std::string::npos) << out; // the session keeps its path
        EXPECT_FALSE(fs::exists(c.unwritten));
    }
    fs::permissions(blocked, fs::perms::owner_all);
}

TEST_F(HostSessionSave, SaveAsMovesTheSessionAndACopyDoesNot)
{
    int status = 0;
    std::string errors;
    const std::string out = hosttest::RunHost(Made() + "--session 'export-copy " + P("C.hvsx") + "' --session info " +
                                                  "--session 'save-as " + P("T.hvsx") + " metadata=0' --session info",
                                              status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(out.find("  wrote " + P("C.hvsx") + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  wrote " + P("T.hvsx") + "\n"), std::string::npos) << out;
    const size_t copied = out.find("  wrote " + P("C.hvsx"));
    const size_t moved = out.find("  wrote " + P("T.hvsx"));
    // Between the two writes the session still is S.hvsx; after the second it is T.hvsx.
    EXPECT_NE(out.substr(copied, moved - copied).find(P("S.hvsx")), std::string::npos) << out;
    EXPECT_NE(out.substr(moved).find(P("T.hvsx")), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(TempFolder() / "C.hvsx"));
    EXPECT_FALSE(fs::exists(TempFolder() / "S.hvsx"));

    const std::string help = hosttest::RunHost("--help", status);
    for (const char* form : {" save\n", " save-as PATH [handler=GUID] [metadata=0|1]\n", " export-copy PATH [handler=GUID]\n"})
        EXPECT_NE(help.find(form), std::string::npos) << form;
}

} // namespace
