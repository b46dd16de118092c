// hvhost's session lines given hostile input: numbers near the ends of their range, files at rates
// no conversion serves and mixdowns to a pipe or of nothing are refused with their reason and exit 1,
// without an overflow, an abort, gigabytes allocated or a file left; a usage failure is said once;
// a disk too full for the conversion of an inserted file fails its line and leaves nothing.

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "HostSessionTestSupport.h"

namespace {

class HostHostileInput : public hosttest::TwoClipSessionRun {
protected:
    HostHostileInput() : TwoClipSessionRun(0, 9600) {}
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(HostHostileInput, TimesBeyondTheirBoundAreRefusedOnTheirLine)
{
    const std::string voice = (files / "voice.wav").string();
    // Each line is refused; --keep-going runs the next.
    const std::string lines[] = {
        "insert " + voice + " at=9223372036854000000",
        "add-clip " + voice + " at=9007199254740993",
        "drag 1:1 9223372036854775000",
        "trim-tail 1:1 9223372036854775807",
        "ripple-time 9223372036854775000 9223372036854775000 all",
        "insert-time 0 9223372036854775000",
        "insert-time 24000 9223372036854775807",
        "stretch 1:1 9223372036854775807",
        "stretch 1:1 9223372036854775000",
        // A length allowed as a time, with a ratio beyond 8 (and below 1/8).
        "stretch 1:1 38401",
        "stretch 1:1 599",
    };
    std::string arguments;
    for (const std::string& line : lines)
        arguments += " --session '" + line + "'";
    const std::string printed = Run(arguments + " --session 'clips'");
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << "\n" << errors;
    // Most are wrong as written: usage errors.
    EXPECT_EQ(WEXITSTATUS(status), 2) << errors;
    for (const std::string& line : lines)
        EXPECT_EQ(Count(errors, "Session \"" + line + "\": "), 1u) << line << "\n" << errors;
    EXPECT_NE(errors.find("stretch ratio of 8.000208, outside 0.125 to 8"), std::string::npos) << errors;
    // A line refused for its shape names the number past the bound.
    EXPECT_NE(errors.find("Session \"drag 1:1 9223372036854775000\": expected drag T:C... DT [rows=N] [copy=1|2] "
                          "(9223372036854775000 lies beyond the largest time a session holds, 9007199254740992 "
                          "samples)"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("(at=9007199254740993 lies beyond the largest time"), std::string::npos) << errors;
    // Nothing moved: both clips stand where they were added.
    EXPECT_NE(printed.find("start 0 end 4800"), std::string::npos) << printed;
    EXPECT_NE(printed.find("start 9600 end 14400"), std::string::npos) << printed;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << "an undefined operation\n" << errors;
}

TEST_F(HostHostileInput, AFileAtARateTheSessionCannotConvertIsRefusedBeforeAnythingIsMade)
{
    // A 10-frame file whose header says 1 or 2 Hz: a conversion to 48 kHz would take gigabytes.
    std::string arguments;
    for (int rate : {1, 2}) {
        const std::string path = (files / ("rate" + std::to_string(rate) + ".wav")).string();
        ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, 10));
        arguments += " --session 'insert " + path + "' --session 'add-clip " + path + "'";
    }
    const std::string printed = Run(arguments + " --session clips");
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    for (const char* rate : {"1", "2"}) {
        const std::string why = std::string("Audio at ") + rate +
                                " Hz cannot be converted to the session's 48000 Hz: the rates lie more than 256 "
                                "times apart.";
        EXPECT_EQ(Count(errors, why), 2u) << "both verbs\n" << errors;
    }
    // Only the two clips the run began with.
    EXPECT_NE(printed.find("clips 2 ("), std::string::npos) << printed;
    EXPECT_EQ(printed.find("inserted"), std::string::npos) << printed;
}

TEST_F(HostHostileInput, AMixdownIsNeverWrittenOverAPipeNorAsNothingAndSaysWhyAFileCannotBeMade)
{
    const std::string fifo = (files / "fifo.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string empty = (files / "empty.wav").string();
    const std::string missing = (files / "no-such-folder" / "mix.wav").string();
    Run("--session 'mixdown-new all " + fifo + "' --session 'mixdown-new selection " + empty +
        "' --session 'mixdown-new all " + missing + "'");
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    EXPECT_NE(errors.find("Session \"mixdown-new all " + fifo + "\": cannot write \"" + fifo + "\": The file \"" + fifo +
                          "\" cannot be created: " + fifo + " is not a regular file."),
              std::string::npos)
        << errors;
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays a pipe";
    EXPECT_NE(errors.find("Session \"mixdown-new selection " + empty + "\": nothing selected"), std::string::npos)
        << errors;
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_NE(errors.find(missing + ": No such file or directory."), std::string::npos) << "the cause\n" << errors;
}

TEST_F(HostHostileInput, AFullDiskFailsTheConversionOfAnInsertedFileAndLeavesNothingBehind)
{
    namespace fs = std::filesystem;
    // The native session module writes and reads the session.
    const fs::path modules = AppDir() / "Plug-Ins" / "Session";
    fs::create_directories(modules);
    fs::copy_file(HV_NATIVE_SESSION_MODULE, modules / "NativeSession.hses");
    Run("--session save");
    ASSERT_EQ(WEXITSTATUS(status), 0) << errors;
    const fs::path session = files / "s.hvsx";
    const std::string saved = hvtest::ReadFile(session);
    ASSERT_FALSE(saved.empty());
    // 10 s at 44.1 kHz stereo: its copy at 48 kHz takes some 3.8 MB of temporary files.
    const std::string song = (files / "song.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(song, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441000));
    const auto beside = [&] {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(files.Path()))
            if (entry.is_regular_file())
                names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> before = beside();
    {
        // Files the program writes may grow to 1 MB only, as on a nearly full disk.
        const hbetest::FileSizeLimit full(1 << 20);
        hosttest::RunHost("--prefs '" + (files / "prefs").string() + "' --open '" + session.string() +
                              "' --session 'insert " + song + "' --session save",
                          status, errors);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    const std::string line = "Session \"insert " + song + "\": the copy of ";
    ASSERT_NE(errors.find(line), std::string::npos) << errors;
    const std::string why = errors.substr(errors.find(line));
    EXPECT_NE(why.find("could not be converted: "), std::string::npos) << why;
    EXPECT_NE(why.find(std::strerror(EFBIG)), std::string::npos) << "the system's reason\n" << why;
    EXPECT_NE(why.find("; nothing was inserted"), std::string::npos) << why;
    // The session's files as they were, no temporary beside them, none left in the temporary root.
    EXPECT_EQ(hvtest::ReadFile(session), saved);
    EXPECT_EQ(beside(), before);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(TempFolder()))
        EXPECT_TRUE(!entry.is_regular_file() || entry.path().filename() == "saves-in-progress.journal")
            << entry.path();
}

TEST_F(HostHostileInput, AUsageFailureIsSaidOnce)
{
    Run("--session 'add-clip a b c' --session 'move-clip 1:1 0 x=1' --session 'move-clip 1:1 0 track=1 track=2'");
    EXPECT_EQ(WEXITSTATUS(status), 2) << errors;
    EXPECT_EQ(Count(errors, "expected add-clip FILE"), 1u) << errors;
    EXPECT_EQ(Count(errors, "expected move-clip T:C TIME"), 2u) << "one a line\n" << errors;
}

} // namespace
