// hvhost plays the active document to a WAV file as the device would play it.

#include <sndfile.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

using hosttest::RunHost;

// Plays and records through the host program with files in place of the sound device, then
// compares the audio frame by frame with what should have been heard. The material is a ramp whose
// value follows from frame and channel, repeating after 32768 frames, so a shifted, lost or
// doubled stretch shows up as a mismatch. RampFrames and Join build the expected audio from pieces
// of that ramp. Other tests check the transport verbs by their printed state and refusals. Most
// runs speed up the device clock, which shortens the wait without changing the expected samples.
float Ramp(int64_t frame, int channel) { return float((frame * 2 + channel) % 65536) / 65536.0f - 0.5f; }

// The range is half open and the result interleaved, so it holds 2 * (to - from) samples, left
// before right.
std::vector<float> RampFrames(int64_t from, int64_t to)
{
    std::vector<float> samples;
    for (int64_t i = from; i < to; ++i) {
        samples.push_back(Ramp(i, 0));
        samples.push_back(Ramp(i, 1));
    }
    return samples;
}

void WriteRamp(const std::string& path)
{
    // The file is 48000 frames at 48000 Hz, one second. The ramp's values are multiples of
    // 1/65536, which a float holds exactly, so writing and reading them back allows exact
    // comparison.
    ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000, Ramp));
}

// The first part is taken by value because it is extended and returned; the second is left as it
// was.
std::vector<float> Join(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first two rows name no transport verb and expect the whole file, so the host must start
// playing and finish on its own. The clock's speed must make no difference to the samples.
TEST(HostPlayback, PlaysToAWavFileAsHeard)
{
    hvtest::TempDir files;
    const std::string ramp = (files / "ramp.wav").string();
    WriteRamp(ramp);
    struct Row {
        const char* what;
        std::string options;
        std::vector<float> expected;
    };
    // The numbers after select are start and length, so 12000 24000 covers frames 12000 to 36000.
    // In the last row, starting at 7200 lies 4800 frames, or 0.1 s, before the selection; the same
    // length is then played after it, up to 40800.
    const Row rows[] = {
        {"the whole file, played once by itself", "--device-clock 50", RampFrames(0, 48000)},
        {"the same at a clock eight times real time", "--device-clock 8", RampFrames(0, 48000)},
        {"only the selection",
         "--device-clock 50 --edit 'select 12000 24000' --edit 'start-at 12000' --edit play --edit wait-stopped",
         RampFrames(12000, 36000)},
        {"the selection skipped with a learned roll of 0.1 s",
         "--device-clock 50 --edit 'select 12000 24000' --edit skip-selection --edit 'start-at 7200' --edit play "
         "--edit wait-stopped",
         Join(RampFrames(7200, 12000), RampFrames(36000, 40800))},
    };
    for (const Row& row : rows) {
        // Fresh preferences for each row keep a setting such as the learned roll from carrying
        // over into the next.
        hvtest::TempDir prefs;
        const std::string heard = (files / "heard.wav").string();
        int status = -1;
        const std::string printed = RunHost("--prefs '" + prefs.Path().string() + "' --open '" + ramp +
                                                "' --play-to '" + heard + "' " + row.options,
                                            status);
        EXPECT_EQ(status, 0) << row.what << "\n" << printed;
        const mediatest::SoundFile played = mediatest::ReadSoundFile(heard);
        const std::vector<float>& samples = played.samples;
        EXPECT_EQ(played.rate, 48000) << row.what;
        EXPECT_EQ(samples.size(), row.expected.size()) << row.what;
        // The vectors are compared inside a plain truth check, so a failure does not print tens of
        // thousands of samples; the size is checked separately above.
        EXPECT_TRUE(samples == row.expected) << row.what;
    }
}

TEST(HostPlayback, TransportVerbsPrintTheWordAndRefuseWhatTheyCannotDo)
{
    hvtest::TempDir files, prefs;
    const std::string ramp = (files / "ramp.wav").string();
    WriteRamp(ramp);
    int status = -1;
    std::string errors;
    // The lines mix one usage error with one refusal by the transport. --keep-going lets both
    // happen in one process, followed by valid verbs that show the state is still sound.
    const std::string printed =
        RunHost("--keep-going --prefs '" + prefs.Path().string() + "' --open '" + ramp +
                    "' --device-clock 50 --edit 'loop on' --edit 'loop maybe' --edit unpause --edit 'start-at 100'"
                    " --edit stop",
                status, errors);
    // "loop maybe" is wrong as written: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2) << printed;
    // The state's names, then its word.
    EXPECT_NE(printed.find("loop on\n  transport looping (0x1472), position 0, stopped\n"), std::string::npos)
        << printed;
    EXPECT_NE(errors.find("Edit \"loop maybe\": expected loop on|off"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Edit \"unpause\": refused by the transport"), std::string::npos) << errors;
    // Position 100 shows that start-at took effect, and the state still says looping, so the wrong
    // loop line before it changed nothing.
    EXPECT_NE(printed.find("start-at 100\n  transport looping (0x1472), position 100, stopped\n"),
              std::string::npos)
        << printed;
    // Only the start of the state's word is compared, so the rest of it may differ after a stop.
    EXPECT_NE(printed.find("stop\n  transport looping (0x"), std::string::npos) << printed;

    // A session's player takes the same verbs through --session.
    const std::string session = RunHost("--keep-going --prefs '" + prefs.Path().string() +
                                            "' --device-clock 50 --session play --session 'new " +
                                            (files / "s.hvsx").string() +
                                            " 48000 stereo' --session 'start-at 10' --session 'loop sometimes'",
                                        status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 2) << session << errors;
    EXPECT_NE(errors.find("Session \"play\": no multitrack session is open"), std::string::npos) << errors;
    EXPECT_NE(session.find("start-at 10\n  transport "), std::string::npos) << session;
    EXPECT_NE(session.find(", position 10, stopped\n"), std::string::npos) << session;
    EXPECT_NE(errors.find("Session \"loop sometimes\": expected loop on|off"), std::string::npos) << errors;

    // The help lists the verbs and options.
    const std::string help = RunHost("--help", status);
    for (const char* word : {"--play-to FILE.wav", "--device-clock FACTOR", "wait-stopped [SECONDS]", "skip-selection"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

// The playback start is put at frame 100, well away from the selection, so the result shows that
// recording goes where the selection is and not where the start was set.
TEST(HostPlayback, RecordsTheFedInputIntoTheSelection)
{
    hvtest::TempDir files, prefs;
    const std::string ramp = (files / "ramp.wav").string();
    const std::string fed = (files / "fed.wav").string();
    const std::string out = (files / "out.wav").string();
    WriteRamp(ramp);
    // What the input is fed: the ramp backwards, so that no frame of it equals the file's.
    ASSERT_TRUE(mediatest::WriteSoundFile(fed, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000,
                                          [](int64_t i, int c) { return -Ramp(i, c) - 0.25f; }));
    int status = -1;
    const std::string printed =
        RunHost("--prefs '" + prefs.Path().string() + "' --open '" + ramp + "' --record-from '" + fed +
                    "' --device-clock 50 --edit 'select 12000 6000' --edit 'start-at 100' --edit record"
                    " --edit wait-stopped --edit 'write " + out + " float'",
                status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("record\n  transport "), std::string::npos) << printed;
    const std::vector<float> written = mediatest::ReadSoundFile(out).samples;
    // The loop below indexes the expected samples with the same counter, so the lengths must agree
    // first. It also shows that recording did not lengthen the file.
    ASSERT_EQ(written.size(), size_t(2 * 48000)) << printed;
    const std::vector<float> input = mediatest::ReadSoundFile(fed).samples;
    // Three pieces make up the expected file: 12000 frames of the ramp, the first 6000 of the
    // input, and the ramp again from 18000 to the end, 48000 frames together. The factor 2 turns
    // frames into samples.
    const std::vector<float> expected =
        Join(Join(RampFrames(0, 12000), std::vector<float>(input.begin(), input.begin() + 2 * 6000)),
             RampFrames(18000, 48000));
    // Looking for the first difference allows a message that names the frame; halving the sample
    // index gives it.
    size_t first = 0;
    while (first < written.size() && written[first] == expected[first])
        ++first;
    EXPECT_EQ(first, written.size()) << "the selection holds the input's first 6000 frames, the rest the file; frame "
                                     << first / 2 << " differs\n" << printed;
}

TEST(HostPlayback, RecordingVerbsTakeTheirFormsAndRefuseWhatTheyCannotDo)
{
    hvtest::TempDir files, prefs;
    const std::string ramp = (files / "ramp.wav").string();
    WriteRamp(ramp);
    int status = -1;
    std::string errors;
    // The order matters. The first schedule is accepted, so the second meets one already waiting;
    // the first cancel removes it, so the second cancel finds nothing. The start times lie far in
    // the future, so no recording begins during the run.
    const std::string printed = RunHost(
        "--keep-going --prefs '" + prefs.Path().string() + "' --open '" + ramp +
            "' --device-clock 50 --edit 'schedule-recording 2099-01-01T09:30:00 5' --edit 'schedule-recording "
            "2099-01-01T10:00:00 until-stopped' --edit cancel-recording --edit cancel-recording"
            " --edit 'schedule-recording tomorrow 5' --edit 'shuttle up' --edit 'speed 2' --edit 'shuttle left'"
            // Numbers no clock or speed holds.
            " --edit 'speed 1e308' --edit 'wait-stopped 1e308' --edit 'schedule-recording 2099-02-01T09:30:00 1e308'",
        status, errors);
    // Some are wrong as written: usage errors.
    EXPECT_EQ(WEXITSTATUS(status), 2) << printed;
    EXPECT_NE(printed.find("schedule-recording 2099-01-01T09:30:00 5\n  transport "), std::string::npos)
        << printed;
    // The message is matched together with its reason, since other verbs are also refused by the
    // transport.
    EXPECT_NE(errors.find("Edit \"schedule-recording 2099-01-01T10:00:00 until-stopped\": refused by the "
                          "transport (a timed recording is scheduled already)"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Edit \"cancel-recording\": no timed recording is scheduled"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Edit \"schedule-recording tomorrow 5\": expected schedule-recording START"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Edit \"shuttle up\": expected shuttle left|right"), std::string::npos) << errors;
    EXPECT_NE(printed.find("speed 2\n  transport stopped (0x1032), position 0, stopped"), std::string::npos)
        << "no record enabling at speed 2\n" << printed;
    // The position is still 0, so there is nothing to the left to shuttle into. The same verb with
    // a wrong direction is a usage error instead.
    EXPECT_NE(errors.find("Edit \"shuttle left\": refused by the transport"), std::string::npos)
        << "at position 0\n" << errors;
    // 1e308 is a finite double and reads as a number, so these lines must be turned down for their
    // size, before the value reaches a clock or a speed.
    for (const char* refused : {"Edit \"speed 1e308\": expected speed VALUE", "Edit \"wait-stopped 1e308\": expected",
                                "Edit \"schedule-recording 2099-02-01T09:30:00 1e308\": expected"})
        EXPECT_NE(errors.find(refused), std::string::npos) << refused << "\n" << errors;

    const std::string help = RunHost("--help", status);
    for (const char* word : {"--record-from FILE.wav", "schedule-recording START", "cancel-recording",
                             "shuttle left|right", "speed VALUE"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

// The sink is named before any session exists, so its format cannot be settled when the option is
// read. The rows check that the file takes the rate of the session made later.
TEST(HostPlayback, PlayToTakesTheFormatOfTheSessionMadeAfterItAndEndsAnEmptyOne)
{
    hvtest::TempDir files;
    const std::string clip = (files / "clip48.wav").string();
    // 24000 frames at 48000 Hz are half a second, which the second row expects back in full.
    ASSERT_TRUE(mediatest::WriteSoundFile(clip, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 24000, Ramp));
    struct Row {
        const char* what;
        std::string lines;
        int rate;
        int64_t frames;
    };
    // The empty sessions expect zero frames but still their own rate, so even a file without audio
    // needs a proper header. The 96 kHz row tells a rate taken from the session from a fixed
    // 48000.
    const Row rows[] = {
        {"an empty session ends at once", "--session 'new " + (files / "e.hvsx").string() + " 48000 stereo'", 48000, 0},
        {"a session made after the sink plays at its own rate",
         "--session 'new " + (files / "s.hvsx").string() + " 48000 stereo' --session 'add-clip " + clip +
             " track=1 at=0'",
         48000, 24000},
        {"and at 96 kHz", "--session 'new " + (files / "n.hvsx").string() + " 96000 stereo'", 96000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        hvtest::TempDir prefs;
        const std::string heard = (files / "heard.wav").string();
        int status = -1;
        std::string errors;
        // The play-to option stands ahead of the row's lines on purpose; behind them, the session
        // would exist already and the case would not be tested.
        const std::string printed = RunHost("--prefs '" + prefs.Path().string() + "' --device-clock 50 --play-to '" +
                                                heard + "' " + row.lines,
                                            status, errors);
        ASSERT_EQ(status, 0) << printed << errors;
        const mediatest::SoundFile played = mediatest::ReadSoundFile(heard);
        EXPECT_EQ(played.rate, row.rate);
        EXPECT_EQ(played.channels, 2);
        EXPECT_EQ(played.frames, row.frames);
        EXPECT_EQ(hosttest::SoxiWarnings(heard), "") << "the format chunk is whole";
    }
}

// The reverse case is covered as well: a pipe is tried as a target and as a source, and a folder
// as a source.
TEST(HostPlayback, APipeOrAFolderIsRefusedForPlayingToAndRecordingFrom)
{
    hvtest::TempDir files, prefs;
    const std::string ramp = (files / "ramp.wav").string();
    WriteRamp(ramp);
    const std::string fifo = (files / "fifo.wav").string();
    // Opening a pipe normally waits until its other end is opened too. Nothing opens it here, so
    // the host has to look at the kind of file first or the run would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string options[] = {"--play-to '" + fifo + "'", "--record-from '" + fifo + "'",
                                   "--record-from '" + files.Path().string() + "'"};
    for (const std::string& option : options) {
        SCOPED_TRACE(option);
        int status = -1;
        std::string errors;
        RunHost("--prefs '" + prefs.Path().string() + "' --open '" + ramp + "' --device-clock 50 " + option, status,
                errors);
        // The options are well formed and the file is at fault, hence exit code 1 and not the 2 of
        // a usage error.
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(errors.find("is not a regular file"), std::string::npos) << errors;
    }
}

// The mixdown serves as the reference, so the test needs no model of the rate conversion: playback
// started right after the clips are added has to give the same samples.
TEST(HostPlayback, ClipsOfOtherRatesPlayAsTheMixdownHasThemRightAfterTheyAreAdded)
{
    hvtest::TempDir files;
    // Clips at 44.1, 48 and 96 kHz in a 44.1 kHz session: the last two are conformed as they land.
    const std::pair<const char*, int> clips[] = {{"c44.wav", 44100}, {"c48.wav", 48000}, {"c96.wav", 96000}};
    std::string lines;
    for (size_t c = 0; c < std::size(clips); ++c) {
        const std::string path = (files / clips[c].first).string();
        const int rate = clips[c].second;
        // Half as many frames as the rate gives each clip half a second, whatever its rate.
        ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, rate, rate / 2, Ramp));
        // The clips go to tracks 1 to 3 at frames 0, 5000 and 10000. Half a second is 22050 frames
        // in this session, so they overlap and a late or missing clip alters the sum.
        lines += " --session 'add-clip " + path + " track=" + std::to_string(c + 1) + " at=" + std::to_string(5000 * c) + "'";
    }
    // Each run makes its session in a folder of its own, so no conformed copy is there before.
    auto session = [&](const hvtest::TempDir& folder) {
        return "--prefs '" + (folder / "prefs").string() + "' --session 'new " + (folder / "s.hvsx").string() +
               " 44100 stereo'" + lines;
    };
    // The reference samples are kept outside the block, because the folder with the mix belongs to
    // the block alone.
    std::vector<float> mixdown;
    {
        hvtest::TempDir folder;
        const std::string mix = (folder / "mix.wav").string();
        int status = -1;
        const std::string printed = RunHost(session(folder) + " --session 'mixdown-new all " + mix + "'", status);
        ASSERT_EQ(status, 0) << printed;
        mixdown = mediatest::ReadSoundFile(mix).samples;
        ASSERT_FALSE(mixdown.empty());
    }
    // How far the conforming has come when playback starts can vary between processes, so one
    // matching pass would say little. Thirty runs, each in a new folder, give a timing fault more
    // chances to show.
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        hvtest::TempDir folder;
        const std::string heard = (folder / "heard.wav").string();
        int status = -1;
        const std::string printed = RunHost(session(folder) + " --device-clock 50 --play-to '" + heard + "'", status);
        ASSERT_EQ(status, 0) << printed;
        const std::vector<float> played = mediatest::ReadSoundFile(heard).samples;
        // The loop reads both vectors by the played length, so equal sizes must be settled first.
        ASSERT_EQ(played.size(), mixdown.size());
        float worst = 0.0f;
        for (size_t i = 0; i < played.size(); ++i)
            worst = std::max(worst, std::fabs(played[i] - mixdown[i]));
        // The largest difference allowed is 1e-5, about -100 dB of full scale: room for rounding,
        // but not for a clip that is missing or shifted.
        ASSERT_LE(worst, 1e-5f) << "the play-to pass differs from the mixdown";
    }
}

// Recording is started during playback and runs until the transport stops; a second recording
// follows in the same process. It has to start and come to an end of its own.
TEST(HostPlayback, ARecordAfterAPunchThatRanToTheEndStartsAndEnds)
{
    hvtest::TempDir files, prefs;
    const std::string ramp = (files / "ramp.wav").string();
    const std::string fed = (files / "fed.wav").string();
    WriteRamp(ramp);
    // The input lasts 96000 frames, 2 s, twice as long as the opened file.
    ASSERT_TRUE(mediatest::WriteSoundFile(fed, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 96000,
                                          [](int64_t i, int c) { return -Ramp(i, c); }));
    int status = -1;
    std::string errors;
    // Starting at 40000 leaves 8000 frames, a sixth of a second, or about 21 ms at eight times
    // real time. The record verb follows play directly, so that it reaches a running transport.
    const std::string printed =
        RunHost("--prefs '" + prefs.Path().string() + "' --open '" + ramp + "' --record-from '" + fed +
                    "' --device-clock 8 --edit 'start-at 40000' --edit play --edit record --edit 'wait-stopped 30'"
                    " --edit record --edit 'wait-stopped 5'",
                status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    // Both streams are searched, so the wait's complaint is caught wherever it is printed.
    EXPECT_EQ((printed + errors).find("still playing"), std::string::npos) << printed << errors;
}

} // namespace
