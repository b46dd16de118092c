// hvhost --session records a range into the armed tracks from the input fed with --record-from.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Feeds the host a known input and checks that armed tracks record exactly those samples, or that
// the host says why they could not. Fed is both the source of the input file and the reference for
// the takes: frame 100 of channel 1 gives 307 / 1000 - 0.5 = -0.193, and the channels differ, so
// swapped or shifted audio shows up. Each test passes its whole session as one command line, then
// reads the printed text, the error text, the exit status and the files on disk.
float Fed(int64_t frame, int channel) { return float((frame * 3 + channel * 7) % 1000) / 1000.0f - 0.5f; }

TEST(HostSessionRecord, RecordsARangeIntoTheArmedTracksAsOneStep)
{
    hvtest::TempDir files;
    const std::string fed = (files / "fed.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(fed, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000, Fed));
    const std::string session = (files / "take" / "Take.hvsx").string();
    int status = 0;
    std::string errors;
    // The order of the lines matters. The first record comes before any track is armed and must
    // fail; --keep-going lets the later lines run all the same. Track 2 is armed and disarmed
    // again, so the real recording has tracks 1 and 3 to fill.
    const std::string printed = hosttest::RunHost(
        "--keep-going --prefs '" + (files / "prefs").string() + "' --record-from '" + fed + "' --device-clock 50" +
            " --session 'new " + session + " 48000 stereo tracks=none' --session 'add-track stereo'" +
            " --session 'add-track stereo' --session 'add-track stereo' --session 'record 100 200'" +
            " --session 'arm 1 on' --session 'arm 3 on' --session 'arm 2 on' --session 'arm 2 off'" +
            " --session 'record 4800 9600' --session undo --session clips --session redo --session clips" +
            " --session 'arm 9 on'",
        status, errors);
    // Gives everything printed after the first echo of a line, or nothing if it was not echoed.
    // The 2 skips the newline on either side of the line. A find that returns 0 on the result
    // means the text stands directly below the echo.
    const auto after = [&](const std::string& line) {
        const size_t at = printed.find("\n" + line + "\n");
        return at == std::string::npos ? std::string() : printed.substr(at + line.size() + 2);
    };
    EXPECT_EQ(after("arm 1 on").find("  1 armed, input 1\n"), 0u) << printed;
    EXPECT_EQ(after("arm 2 off").find("  2 disarmed, input 1\n"), 0u) << printed;
    // The verb takes a start and a length, so the clips end at 4800 + 9600 = 14400.
    const std::string recorded = after("record 4800 9600");
    const std::filesystem::path folder = files / "take" / "take_Recorded";
    const std::string first = (folder / "Track 1_001.wav").string();
    const std::string third = (folder / "Track 3_001.wav").string();
    EXPECT_EQ(recorded.find("  made 1:1 start 4800 end 14400 file \"" + first + "\"\n  made 3:1 start 4800 end 14400 file \"" +
                            third + "\"\n  recorded 2 clips\n"),
              0u)
        << printed;
    EXPECT_NE(recorded.find("newest entry \"Record\""), std::string::npos) << printed;
    // Undo takes both clips back in one step; redo brings them again.
    EXPECT_NE(after("undo").find("clips 0 "), std::string::npos) << printed;
    EXPECT_EQ(after("redo").find("  duration 14400, tracks 4 (1 selected), clips 2 "), 0u) << printed;

    // Each take is a WAV file of the input's first frames.
    for (const std::string& path : {first, third}) {
        // The comparison starts at frame 0 of Fed although the clip sits at 4800: the place in the
        // session does not shift what is read from the input.
        ASSERT_EQ(mediatest::SamplesDiffer(path, 2, 9600, Fed), "");
        EXPECT_EQ(hosttest::SoxiWarnings(path), "") << "the take's format chunk is whole";
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "Track 2_001.wav")) << "a disarmed track records nothing";

    EXPECT_NE(errors.find("\"record 100 200\": no track is armed with an input (arm ROW on)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"arm 9 on\""), std::string::npos) << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // The two failed lines set the exit status to 1 even though the recording between them worked.
    // Compare the status 2 below, for a line that cannot be parsed.
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    // A line wrong as written is a usage error.
    hosttest::RunHost("--prefs '" + (files / "prefs").string() + "' --session 'new " + session +
                          " 48000 stereo' --session 'record 10'",
                      status, errors);
    EXPECT_NE(errors.find("\"record 10\": expected record START LENGTH"), std::string::npos) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 2) << errors;

    const std::string help = hosttest::RunHost("--help", status);
    for (const char* form : {"arm ROW on|off", "record START LENGTH"})
        EXPECT_NE(help.find(form), std::string::npos) << form;
}

// A recording whose takes have nowhere to go (the session's recorded-files folder is a file, and so
// is the documents folder it falls back to) records nothing and says why: the line fails, exit 1.
TEST(HostSessionRecord, ATrackThatCannotMakeItsTakeSaysWhyAndTheRecordFails)
{
    hvtest::TempDir files;
    const std::string fed = (files / "fed.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(fed, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000, Fed));
    std::filesystem::create_directories(files / "take");
    hvtest::WriteFile(files / "take" / "take_Recorded", "not a folder");
    const std::filesystem::path documents = hvtest::WriteFile(files / "documents", "not a folder either");
    // The pointer is used later only to tell "was set" from "was not set". The text is copied at
    // once because setenv may invalidate what getenv returned.
    const char* const kept = std::getenv("HV_DOCUMENTS_DIR");
    const std::string before = kept ? kept : "";
    ::setenv("HV_DOCUMENTS_DIR", documents.c_str(), 1);
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        "--prefs '" + (files / "prefs").string() + "' --record-from '" + fed + "' --device-clock 50" +
            " --session 'new " + (files / "take" / "Take.hvsx").string() + " 48000 stereo tracks=none'" +
            " --session 'add-track stereo' --session 'arm 1 on' --session 'record 4800 9600'",
        status, errors);
    // Restored before the first assertion that can leave the test, so that a failure does not pass
    // the changed variable on to later tests.
    if (kept)
        ::setenv("HV_DOCUMENTS_DIR", before.c_str(), 1);
    else
        ::unsetenv("HV_DOCUMENTS_DIR");
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 1) << printed << errors;
    EXPECT_NE(errors.find("Session \"record 4800 9600\": track \"Track 1\" recorded nothing: no take file could be made"),
              std::string::npos)
        << errors;
    EXPECT_EQ(printed.find("recorded 0 clips"), std::string::npos) << "never a success\n" << printed;
}

} // namespace
