// What every line of hvhost shares, run as a person runs it: failures on the error output and the
// first failed line ending the run, warnings, progress, the time forms, info, --seed, --version.

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "EditSupport.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

using hosttest::RunHost;

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa". The parts searched for below cannot overlap themselves.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// RunHost hands back a wait status, which has to be unpacked before it is compared. The tests
// below expect 0 for success, 1 for a line or command that failed when it ran and 2 for one that
// is wrong as written.
int ExitStatus(int status) { return hosttest::ExitCode(status); }

TEST(HostTime, EveryFormReadsAtTheRate)
{
    // samples is compared only where read is true; the zeros of the refused forms are fillers.
    struct Case {
        const char* text;
        bool read;
        int64_t samples;
    };
    // The plain number just over the bound is 2^53 + 1, which a double cannot hold: it rounds to
    // 2^53, so a check made after a conversion to double would let it through. 187649984474s is
    // the first whole second past the bound, as 187649984474 * 48000 = 9007199254752000. Among the
    // accepted forms, 1:59:59 is 3600 + 3540 + 59 = 7199 seconds, with both smaller fields at
    // their largest.
    const Case cases[] = {
        {"48000", true, 48000},
        {"0", true, 0},
        {"+22050", true, 22050},
        {"-300", true, -300},
        {"1.5s", true, 72000},
        {"-0.5s", true, -24000},
        {"250ms", true, 12000},
        {"0.5ms", true, 24},
        {"01:30", true, 90 * 48000},
        {"0:00.25", true, 12000},
        {"01:02:03.250", true, 3723 * 48000 + 12000},
        {"1:59:59", true, 7199 * 48000},
        // The bound of a time, 2^53 samples, either way; one more is refused.
        {"9007199254740992", true, int64_t(1) << 53},
        {"-9007199254740992", true, -(int64_t(1) << 53)},
        {"9007199254740993", false, 0},
        {"9223372036854775000", false, 0},
        {"-9223372036854775808", false, 0},
        {"187649984474s", false, 0},
        // Not a time: a fraction of a sample, a field of 60 or more after a larger one, too many
        // fields, a word, an exponent, no digits, a number of samples no count holds.
        {"1.5", false, 0},
        {"1:60", false, 0},
        {"0:60:00", false, 0},
        {"1:2:3:4", false, 0},
        {"1.5:00", false, 0},
        {"soon", false, 0},
        {"1e3s", false, 0},
        {"nan", false, 0},
        {"infs", false, 0},
        {"s", false, 0},
        {"ms", false, 0},
        {".5s", false, 0},
        {"1.s", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"99999999999999999999", false, 0},
        {"1e300s", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a parser that reports success without storing a result is caught.
        int64_t samples = -7;
        EXPECT_EQ(hvhost::ParseTime(c.text, 48000.0, samples), c.read) << c.text;
        if (c.read)
            EXPECT_EQ(samples, c.samples) << c.text;
    }
    int64_t samples = 0;
    // Seconds cannot be turned into samples without a rate. NaN needs a case of its own because
    // every ordered comparison with it is false, so a test like rate <= 0 does not catch it.
    EXPECT_FALSE(hvhost::ParseTime("1s", 0.0, samples)) << "no rate";
    EXPECT_FALSE(hvhost::ParseTime("1s", NAN, samples)) << "no rate";
    ASSERT_TRUE(hvhost::ParseTime("1s", 44100.0, samples));
    EXPECT_EQ(samples, 44100);
    // Clock goes the other way: 3723 seconds are 1 h 2 min 3 s, and the remaining 12000 samples
    // are 250 ms. For a negative count the sign stands before the whole clock, not inside a field.
    EXPECT_EQ(hvhost::Clock(3723 * 48000 + 12000, 48000.0), "01:02:03.250");
    EXPECT_EQ(hvhost::Clock(-24000, 48000.0), "-00:00:00.500");
}

// Runs hvhost on files in a folder that lives as long as the test. Each Host or Open call
// overwrites status_ and errors_, so they have to be checked before the next run. The prefs folder
// is the same for all runs of one test.
class HostConventions : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        wav_ = (files_ / "tone.wav").string();
        // One second in stereo, so positions in seconds and samples are easy to compare: 0.5s is
        // 24000. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(mediatest::WriteSoundFile(wav_, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000));
    }

    std::string Host(const std::string& arguments)
    {
        return RunHost("--prefs '" + (files_ / "prefs").string() + "' " + arguments, status_, errors_);
    }
    // The sound file is opened ahead of the arguments, so the edit lines in them have a waveform
    // to work on.
    std::string Open(const std::string& arguments) { return Host("--open '" + wav_ + "' " + arguments); }
    std::string File(const std::string& name) const { return (files_ / name).string(); }

    hvtest::TempDir files_;
    std::string wav_;
    int status_ = 0;
    std::string errors_;
};

TEST_F(HostConventions, TheFirstFailedLineEndsTheRunOnTheErrorOutput)
{
    const std::string out = File("out.wav");
    // failure is the complete error output expected. notRun is text that the later lines would
    // leave in the standard output had they run.
    struct Case {
        const char* what;
        std::string arguments;
        std::string failure;
        std::string notRun;
    };
    // In the third case two good lines run before the bad one, so it also shows that a failure
    // among the edit lines keeps the session lines from starting.
    const Case cases[] = {
        {"an edit line", "--edit 'gain +6dB' --edit 'write " + out + " 16' -c help",
         "Edit \"gain +6dB\": expected gain DB\n", "write "},
        {"a session line", "--session frobnicate --session 'new " + File("s.hvsx") + " 48000 stereo' -c help",
         "Session \"frobnicate\": unknown verb\n", "new "},
        {"an edit line before session lines",
         "--edit 'select 0 1s' --edit delete --edit 'select 99 x' --session 'new " + File("s.hvsx") + " 48000 stereo'",
         "Edit \"select 99 x\": expected select LEFT LENGTH\n", "new "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string printed = Open(c.arguments);
        // Each line is wrong as written: a usage error.
        EXPECT_EQ(ExitStatus(status_), 2);
        // Compared as a whole: a second failure or a warning next to the first message would fail
        // here.
        EXPECT_EQ(errors_, c.failure);
        EXPECT_EQ(printed.find("Edit \""), std::string::npos) << printed;
        EXPECT_EQ(printed.find(c.notRun), std::string::npos) << "nothing after it runs\n" << printed;
        EXPECT_EQ(printed.find("List the console commands"), std::string::npos) << "no command runs\n" << printed;
        EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is written";
    }
    // --keep-going runs on, and the run still fails.
    const std::string printed = Open("--keep-going --edit 'gain +6dB' --edit 'write " + out + " 16'");
    EXPECT_EQ(ExitStatus(status_), 2);
    // The refused gain left the audio as it was, and the line after it still wrote the file, which
    // the loop above had found missing.
    EXPECT_NE(printed.find("write " + out + " 16\n  wrote " + out + ": WAV, 16-bit, 48000 Hz, stereo\n  duration 48000"), std::string::npos) << printed;
    EXPECT_TRUE(std::filesystem::exists(out));
    // A failed console command's text goes to the error output too.
    const std::string command = Host("-c 'no.such.command'");
    // An unknown console command gives 1, not the 2 of a malformed edit or session line.
    EXPECT_EQ(ExitStatus(status_), 1);
    EXPECT_EQ(command, "");
    EXPECT_NE(errors_, "");
}

TEST_F(HostConventions, AWriteInIntegersWarnsOfTheSamplesItClipped)
{
    // The test signal peaks at 0.5: 20 dB more clips most of it, 6 dB less none.
    const std::vector<float> loud = mediatest::ReadSoundFile(wav_).samples;
    // The expected count is worked out here from the samples as the 16-bit file holds them, which
    // is what the host reads too. 20 dB is a factor of 10, so 0.2 becomes 2.0 and counts, while
    // 0.05 becomes 0.5 and does not. Samples of both channels are counted, not frames.
    size_t over = 0;
    for (float sample : loud)
        over += std::fabs(sample * std::pow(10.0f, 20.0f / 20.0f)) > 1.0f;
    // If nothing went over, the cases below would expect a warning of 0 samples and prove nothing.
    ASSERT_GT(over, 0u);
    struct Case {
        std::string lines;
        std::string warning;
    };
    // Both integer formats have to report the same count. Float can hold values beyond 1, so the
    // same gain gives no warning there.
    const Case cases[] = {
        {"--edit 'gain 20' --edit 'write " + File("16.wav") + " 16'", "warning: " + std::to_string(over) + " samples clipped\n"},
        {"--edit 'gain 20' --edit 'write " + File("24.wav") + " 24'", "warning: " + std::to_string(over) + " samples clipped\n"},
        {"--edit 'gain 20' --edit 'write " + File("float.wav") + " float'", ""},
        {"--edit 'gain -6' --edit 'write " + File("quiet.wav") + " 16'", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Open(c.lines);
        // Clipping is a warning and leaves the run successful.
        EXPECT_EQ(ExitStatus(status_), 0) << errors_;
        EXPECT_EQ(errors_, c.warning);
    }
    EXPECT_TRUE(std::filesystem::exists(File("16.wav")));
}

TEST_F(HostConventions, QuietDropsProgressAndSummaries)
{
    // A conversion long enough to be work, quiet: no progress and no summaries.
    const std::string longer = File("long.wav");
    ASSERT_TRUE(mediatest::WriteSoundFile(longer, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 60));
    std::string printed = Host("--quiet --open '" + longer + "' --edit 'convert-rate 96000' --edit info");
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_EQ(errors_.find("progress"), std::string::npos) << errors_;
    // The summary after an edit puts a comma behind the duration, while info writes the word
    // samples. The two checks therefore tell the dropped summary from the info that was asked for.
    // The number is 60 seconds * 96000 = 5760000.
    EXPECT_EQ(printed.find("  duration 5760000,"), std::string::npos) << printed;
    EXPECT_NE(printed.find("  duration 5760000 samples 00:01:00.000\n"), std::string::npos) << printed;
    // Not quiet: a progress line is a tenth, each at most once.
    printed = Host("--open '" + longer + "' --edit 'convert-rate 48000'");
    EXPECT_NE(printed.find("  duration 2880000,"), std::string::npos) << printed;
    // At most once, not exactly once: how many tenths get reported may depend on how fast the
    // conversion runs.
    for (int tenth = 1; tenth <= 9; ++tenth)
        EXPECT_LE(Count(errors_, "progress " + std::to_string(10 * tenth) + "%\n"), 1u) << errors_;
    // Each multiple of ten ends in "0%", so a line such as "progress 15%" would make the first
    // count larger than the second.
    EXPECT_EQ(Count(errors_, "progress"), Count(errors_, "0%\n")) << errors_;
    // The job's progress lines end with its end.
    if (Count(errors_, "progress") > 0) {
        EXPECT_EQ(Count(errors_, "progress 100%\n"), 1u) << errors_;
        // The last progress line of any kind has to be the one for 100%, so nothing may be
        // reported after it.
        EXPECT_EQ(errors_.rfind("progress "), errors_.rfind("progress 100%\n")) << errors_;
    }
}

TEST_F(HostConventions, EveryTimeFormWorksOnTheVerbsThatTakeATime)
{
    struct Case {
        std::string line;
        std::string state;
    };
    // The lines run in this order in one process and build on each other. The silence replaces the
    // selection made by "select 100 200", which gives 48000 - 200 + 480 = 48280. In "fade in 0
    // +100ms" the plus marks a length where an end could stand.
    const Case waveform[] = {
        {"select 0.5s 250ms", "selection (24000, 12000)"},
        {"select 00:00.25 0:00:00.125", "selection (12000, 6000)"},
        {"select 100 200", "selection (100, 200)"},
        {"fade in 0 +100ms", "newest entry \"Fade In\""},
        {"fade out 0.5s 1s", "newest entry \"Fade Out\""},
        // 480 samples in place of the 200 selected.
        {"insert-silence 10ms", "duration 48280,"},
    };
    std::string lines;
    for (const Case& c : waveform)
        lines += " --edit '" + c.line + "'";
    const std::string printed = Open(lines);
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
    for (const Case& c : waveform)
        EXPECT_NE(printed.find(c.line + "\n  duration "), std::string::npos) << c.line << "\n" << printed;
    // The search goes on from the previous line's position, so the echoed lines have to appear in
    // the order they were given.
    size_t at = 0;
    for (const Case& c : waveform) {
        at = printed.find(c.line + "\n", at);
        ASSERT_NE(at, std::string::npos) << c.line;
        // Takes two lines of output: the echoed edit line and the state line below it. The inner
        // find ends the first, the outer one the second.
        const std::string state = printed.substr(at, printed.find('\n', printed.find('\n', at) + 1) - at);
        EXPECT_NE(state.find(c.state), std::string::npos) << state;
    }

    // The first clip starts at 0.5s and is then moved to 1.5 seconds, or 72000; with its 48000
    // samples it ends at 120000. The inserted one starts at 250 ms, or 12000, and ends at 60000.
    // The selection is a start of 48000 and a length of 24000.
    const std::string session =
        Host("--session 'new " + File("s.hvsx") + " 48000 stereo' --session 'add-clip " + wav_ +
             " at=0.5s' --session 'move-clip 1:1 00:00:01.5' --session 'insert " + wav_ +
             " at=250ms track=2' --session 'select-time 1s 0:00.5' --session clips");
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NE(session.find("  1:1 \"tone\" start 72000 end 120000"), std::string::npos) << session;
    EXPECT_NE(session.find("  2:1 \"tone\" start 12000 end 60000"), std::string::npos) << session;
    EXPECT_NE(session.find("selection (48000, 24000)"), std::string::npos) << session;

    // A time no form reads is refused with the verb's form.
    for (const char* line : {"select 1:75 1", "select nan 1", "select -1s 1", "fade in 0 +x"}) {
        // A new run for each line, so one refusal cannot hide another. A negative time such as -1s
        // can be read by ParseTime; here it is select that refuses it.
        Open(std::string("--edit '") + line + "'");
        EXPECT_EQ(ExitStatus(status_), 2) << line;
        EXPECT_NE(errors_.find("expected "), std::string::npos) << line << ": " << errors_;
    }
}

TEST_F(HostConventions, InfoDescribesAWaveformAndASession)
{
    // info runs twice in one process, before and after ten samples are deleted, so the dirty flag
    // and the duration are seen to change.
    const std::string waveform = Open("--edit info --edit 'select 0 10' --edit delete --edit info --edit history"
                                      " --edit markers --edit channels");
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NE(waveform.find("info\n"
                            "  path \"" + wav_ + "\"\n"
                            "  rate 48000\n"
                            "  channels 2 stereo\n"
                            "  sample-type 16-bit\n"
                            "  duration 48000 samples 00:00:01.000\n"
                            "  markers 0\n"
                            "  dirty no\n"),
              std::string::npos)
        << waveform;
    // 47990 samples are 0.99979 seconds, which the clock rounds to 1.000. The sample count shows
    // the deletion, the clock does not.
    EXPECT_NE(waveform.find("  duration 47990 samples 00:00:01.000\n  markers 0\n  dirty yes\n"),
              std::string::npos)
        << waveform;
    // The selection made before the deletion has no entry of its own: the two entries follow each
    // other directly.
    EXPECT_NE(waveform.find("history\n  1 done \"Open\"\n  2 done \"Delete Audio\"\n"), std::string::npos) << waveform;
    // With no markers the list is empty, so the summary line comes right after the verb.
    EXPECT_NE(waveform.find("markers\n  duration 47990,"), std::string::npos) << waveform;
    EXPECT_NE(waveform.find("channels\n  channel 1 \""), std::string::npos) << waveform;
    EXPECT_NE(waveform.find("  channel 2 \""), std::string::npos) << waveform;

    const std::string session = File("s.hvsx");
    // The session runs at 44100 while the clip's file is at 48000. The file's one second becomes
    // 44100 samples, and with the start at 1s, also 44100, the content ends at 88200.
    const std::string printed =
        Host("--session 'new " + session + " 44100 5.1 tracks=none' --session 'add-track stereo' --session 'add-clip " +
             wav_ + " at=1s' --session info");
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NE(printed.find("info\n"
                           "  path \"" + session + "\"\n"
                           "  rate 44100\n"
                           "  channels 6 5.1\n"
                           "  sample-type 32-bit float\n"),
              std::string::npos)
        << printed;
    // The clip's file is conformed to the session's rate.
    EXPECT_NE(printed.find("  content 88200 samples 00:00:02.000\n"
                           "  tracks 2\n"
                           "  clips 1\n"
                           "  markers 0\n"
                           "  dirty yes\n"),
              std::string::npos)
        << printed;
}

/// The text without the lines that hold `word`.
std::string Without(const std::string& text, const std::string& word)
{
    std::string kept;
    for (size_t start = 0; start < text.size();) {
        // The end is one past the newline, so each line keeps its own. In "a\nb" the last line has
        // none: find gives npos, the minimum is index 2 and the end is 3, the size of the text. An
        // empty text does not enter the loop, so size() - 1 cannot wrap around.
        const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        const std::string line = text.substr(start, end - start);
        if (line.find(word) == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}

TEST_F(HostConventions, OneSeedGivesTheSameSessionTwice)
{
    const std::string lines = "--session 'new " + File("s.hvsx") + " 48000 stereo' --session 'add-track mono'"
                              " --session tracks --session snapshot";
    // Components are told apart by identities of their own, new in every run.
    const std::string first = Without(Host("--seed 42 " + lines), "componentGuid");
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
    // Apart from the dropped lines the whole output has to match, the snapshot included. Neither
    // run saves, so the second does not find a session file left by the first.
    EXPECT_EQ(Without(Host("--seed 42 " + lines), "componentGuid"), first);
    // Shows that hues are in the compared text; without them equal outputs would say nothing about
    // the seed.
    EXPECT_NE(first.find(" hue "), std::string::npos) << first;
    // Another seed, other hues.
    EXPECT_NE(Without(Host("--seed 43 " + lines), "componentGuid"), first);

    // A minus sign is refused as a usage error, like text that is no number.
    Host("--seed -1 --session tracks");
    EXPECT_EQ(ExitStatus(status_), 2);
    EXPECT_NE(errors_.find("--seed takes a whole number"), std::string::npos) << errors_;
}

TEST_F(HostConventions, AFadeHandleStaysOnItsClip)
{
    // The clip covers 0 to 48000. Moving the out handle by +22050 would pass its end, and the in
    // handle by -1 its start. The last move is -0.25s, or -12000, which puts the start of the
    // fade-out at 36000. --keep-going lets that line run after the two refusals.
    const std::string printed =
        Host("--keep-going --session 'new " + File("s.hvsx") + " 48000 stereo' --session 'add-clip " + wav_ +
             " at=0' --session 'fade-handle 1:1 out +22050' --session 'fade-handle 1:1 in -1'"
             " --session 'fade-handle 1:1 out -0.25s' --session clips --session history");
    // The refused moves are well formed and fail only against the clip, hence 1 and not 2.
    EXPECT_EQ(ExitStatus(status_), 1);
    EXPECT_EQ(errors_, "Session \"fade-handle 1:1 out +22050\": the fade-out handle cannot move past the clip's end\n"
                       "Session \"fade-handle 1:1 in -1\": the fade-in handle cannot move past the clip's start\n");
    EXPECT_NE(printed.find("  1:1 \"tone\" start 0 end 48000 selected fade-out 36000..48000\n"), std::string::npos)
        << printed;
    // A refused move must not leave an entry in the history.
    EXPECT_EQ(Count(printed, " done \""), 3u) << "open, the clip and the one fade\n" << printed;
}

TEST_F(HostConventions, VersionIdleAndHelp)
{
    std::string printed = Host("--version");
    EXPECT_EQ(ExitStatus(status_), 0);
    EXPECT_EQ(printed, "hvhost (Halvern) 1.0\n");
    // Only the exit status matters here: a short wait has to end by itself and leave the run
    // successful.
    printed = Open("--idle 0.05 --edit info");
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
    Host("--idle soon");
    EXPECT_EQ(ExitStatus(status_), 2);
    EXPECT_NE(errors_.find("--idle takes a number of seconds"), std::string::npos) << errors_;
    const std::string help = Host("--help");
    // Each word is looked up on its own, so the help may be rearranged as long as the options,
    // time forms and message formats stay named.
    for (const char* word : {"--keep-going", "--idle SECONDS", "--seed N", "--version", "--quiet", "1.5s, 250ms",
                             "hh:mm:ss.fff", "info (path, rate", "history, markers", "warning: N samples clipped",
                             "progress NN%", "END|+LENGTH"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

} // namespace
