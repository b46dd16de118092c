// --session "save", "save-as" and "export-copy": the open session written through the native
// session module and read back with "read"; a write that cannot be made exits 1 and says why, also
// when it is the audio the session plays from memory that cannot be written first.

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "SmallTmpfs.h"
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

/// The `<file .../>` element of a session file, the path left out.
std::string FileRecordOf(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    const std::string xml = text.str();
    const size_t at = xml.find("<file ");
    if (at == std::string::npos)
        return {};
    std::string record = xml.substr(at, xml.find("/>", at) + 2 - at);
    const size_t fields = record.find(" documentID=");
    return fields == std::string::npos ? record : record.substr(fields);
}

// A file that is missing when the session opens keeps its clip offline, and a save writes back
// what the session knew of the file: its length and the reader that read it.
TEST_F(HostSessionSave, ASaveKeepsWhatTheSessionKnewOfAMissingFile)
{
    int status = 0;
    std::string errors;
    hosttest::RunHost("--session 'new " + P("S.hvsx") + " 48000 stereo' --session 'add-clip " + P("a.wav") +
                          "' --session save",
                      status, errors);
    ASSERT_EQ(status, 0) << errors;
    const std::string before = FileRecordOf(P("S.hvsx"));
    ASSERT_NE(before.find("duration=\"9600\""), std::string::npos) << before;
    ASSERT_EQ(before.find("importHandlerID=\"\""), std::string::npos) << before;

    fs::rename(P("a.wav"), P("gone.wav"));
    const std::string out = hosttest::RunHost("--open '" + P("S.hvsx") + "' --session 'rename 1:1 Kept' --session save "
                                              "--session clips",
                                              status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(errors.find("1 of the 1 files referenced by the session could not be found"), std::string::npos) << errors;
    EXPECT_NE(out.find("  1:1 \"Kept\""), std::string::npos) << out;
    EXPECT_EQ(FileRecordOf(P("S.hvsx")), before);
}

TEST_F(HostSessionSave, ASetPropertyMakesASavedSessionDirty)
{
    int status = 0;
    std::string errors;
    const std::string out = hosttest::RunHost(Made() + "--session save --session 'property Mood calm' --session info "
                                                       "--session save --session 'property Mood calm' --session info",
                                              status, errors);
    ASSERT_EQ(status, 0) << errors;
    const size_t first = out.find("property Mood calm\n");
    const size_t second = out.find("property Mood calm\n", first + 1);
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_NE(out.substr(first, second - first).find("  dirty yes\n"), std::string::npos) << out;
    // The same value again changes nothing.
    EXPECT_NE(out.substr(second).find("  dirty no\n"), std::string::npos) << out;
}

TEST_F(HostSessionSave, OnlyASessionWithAFileIsBackedUp)
{
    int status = 0;
    std::string errors;
    hosttest::RunHost(Made() + "--session info", status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_FALSE(fs::exists(TempFolder() / "Backup"));
    EXPECT_FALSE(fs::exists(P("S.hvsx")));
    // Saved and opened again unchanged, it is its own file: still no backup (its first change
    // brings one, at the backup interval).
    hosttest::RunHost(Made() + "--session save", status, errors);
    ASSERT_EQ(status, 0) << errors;
    ASSERT_TRUE(fs::exists(P("S.hvsx")));
    hosttest::RunHost("--open '" + P("S.hvsx") + "' --session info", status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_FALSE(fs::exists(TempFolder() / "Backup"));
}

// A session whose rate the program cannot play is refused with why, never opened as an empty one.
TEST_F(HostSessionSave, ASessionOfAnUnplayableRateIsRefusedNamingTheFileAndWhy)
{
    int status = 0;
    std::string errors;
    hosttest::RunHost(Made() + "--session save", status, errors);
    ASSERT_EQ(status, 0) << errors;
    std::stringstream text;
    text << std::ifstream(P("S.hvsx")).rdbuf();
    const std::string saved = text.str();
    const std::string rate = "sampleRate=\"48000\"";
    ASSERT_NE(saved.find(rate), std::string::npos);
    for (const char* bad : {"0", "1536001"}) {
        SCOPED_TRACE(bad);
        std::string damaged = saved;
        damaged.replace(damaged.find(rate), rate.size(), "sampleRate=\"" + std::string(bad) + "\"");
        std::ofstream(P("Z.hvsx"), std::ios::trunc) << damaged;
        const std::string out = hosttest::RunHost("--open '" + P("Z.hvsx") + "' --session info", status, errors);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(errors.find("The session \"" + P("Z.hvsx") + "\" cannot be opened: its sample rate of " + bad +
                              " Hz is not one this program plays"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(out.find("Opened"), std::string::npos) << out;
    }
}

// A clip on a file of another rate plays a copy at the session's rate: on a full disk that copy
// cannot be written into "Conformed Files", so the save fails with why and leaves the session file
// as it was, never naming a file that is not there.
TEST_F(HostSessionSave, OnAFullDiskTheAudioInMemoryFailsTheSaveAndKeepsTheOldFile)
{
    hvtest::TempDir dir;
    const hvtest::SmallTmpfs disk(dir / "disk", 4 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNot();
    // Two seconds at 44,100 Hz, off the small disk: its copy at 48 kHz in 32-bit float is 768 KB.
    ASSERT_TRUE(mediatest::WriteSoundFile(P("d.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 88200,
                                          [](int64_t i, int c) { return 0.3f * std::sin(0.02f * float(i) + float(c)); }));
    const std::string session = (disk.Path() / "S.hvsx").string();
    int status = 0;
    std::string errors;
    hosttest::RunHost("--session 'new " + session + " 48000 stereo' --session 'add-clip " + P("a.wav") +
                          "' --session save",
                      status, errors);
    ASSERT_EQ(status, 0) << errors;
    const std::string old = hvtest::ReadFile(session);
    disk.FillLeaving(64 * 1024);
    const std::string out = hosttest::RunHost("--open '" + session + "' --session 'add-clip " + P("d.wav") +
                                                  " track=2 at=0' --session save",
                                              status, errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << out << errors;
    EXPECT_NE(errors.find("could not be written into \"" + (disk.Path() / "Conformed Files").string() + "\""),
              std::string::npos)
        << errors;
    EXPECT_EQ(out.find("status=2"), std::string::npos) << out;
    EXPECT_EQ(hvtest::ReadFile(session), old);
    // Nothing half written is left for a later open to take for the audio.
    std::error_code error;
    EXPECT_TRUE(fs::is_empty(disk.Path() / "Conformed Files", error) || !fs::exists(disk.Path() / "Conformed Files"));
}

} // namespace
