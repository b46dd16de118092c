/*
 * Runs the host program as a shell user would: a test writes audio into a temporary folder, chains
 * `--session` lines into one RunHost call, and matches the printed text, the error text and the
 * exit status. Each run begins with `new`, so edits reach later lines of the same run but not the
 * next run. `panel` prints a section's parameters and `panel-set` writes them by id or name. The
 * checks mostly search the output for fragments, so where order matters a test first finds the
 * echoed line, such as `undo`, and searches from there. One test also reads mixdowns back and
 * measures the sound itself.
 */
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

using hosttest::RunHost;

class HostSectionPanel : public hvtest::IsolatedFolders {};

// Covers both ways a panel line can end: a write that stretches the clip and is undone in one run,
// then a table of lines that must each fail with a given message and exit status.
TEST_F(HostSectionPanel, TheDurationSectionStretchesAClipAndUndoes)
{
    hvtest::TempDir files;
    const std::string wav = (files / "a.wav").string();
    // 480000 frames at 48000 Hz make 10 s. The panel therefore shows 10 / 86400 = 0.000115741 as
    // the untouched target, and doubling it to 20 s must give ratio 2 and end 960000.
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 480000));
    // Ends in a space so that further arguments can be appended directly. The preferences lie in
    // the test's own folder as well.
    const std::string start = "--prefs '" + (files / "prefs").string() + "' --session 'new " +
                              (files / "s.hvsx").string() + " 48000 stereo' --session 'insert " + wav + "' ";
    int status = 0;
    std::string errors;
    // 20 s of the target's range 0 to 86400 s.
    const std::string printed =
        RunHost(start + "--session 'panel 1:1 model_duration' --session 'panel-set 1:1 model_duration 0=1 "
                        "1=0.000231481477' --session clips --session undo --session clips",
                status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    // Each fragment is searched from the start of the output, so this loop proves presence, not
    // order.
    for (const char* line :
         {"panel 1:1 model_duration\n0 duration_enabled 1 1 0\n1 duration_target 0.000115741 10 0 s\n",
          "7 duration_remix_smoothness 0.5 0.5 0\n", "1 duration_target 0.000231481 20 0 s\n",
          "1:1 \"a\" start 0 end 960000 ratio 2", "undo\n", "1:1 \"a\" start 0 end 480000 selected"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    // Ids count from 0, so 7 is the last of eight. The leading newline ties the match to the start
    // of a line.
    EXPECT_EQ(printed.find("\n8 duration"), std::string::npos) << "eight parameters\n" << printed;
    // The stretched length must be printed before the undo; a missing `end 960000` gives npos and
    // fails here too.
    EXPECT_LT(printed.find("end 960000"), printed.find("undo\n"));

    // Status 1 goes with the lines that are well formed but name a section or a clip that does not
    // exist.
    struct Failure {
        const char* line;
        const char* why;
        int status; // 2: wrong as written, a usage error
    };
    // The usage errors each break one rule: id 8 is one past the last, `1` has no equals sign, dB
    // is not the unit of a duration, and 2 lies outside the normalised range.
    const Failure failures[] = {
        {"panel 1:1 nope", "no such section: nope", 1},
        {"panel-set 1:1 model_duration 8=0.5", "no parameter 8 in model_duration", 2},
        {"panel-set 1:1 model_duration 1", "expected ID=VALUE or NAME=VALUE, not 1", 2},
        {"panel-set 1:1 model_duration duration_target=5dB", "duration_target takes s, not dB", 2},
        {"panel-set 1:1 model_duration duration_target=2", "a normalised value lies from 0 to 1, not 2", 2},
        {"panel 2:1 model_duration", "2:1", 1},
    };
    for (const Failure& f : failures) {
        RunHost(start + "--session '" + f.line + "'", status, errors);
        // `status` is the raw wait status, so WEXITSTATUS means something only once WIFEXITED
        // holds; a run ended by a signal stops the test here.
        ASSERT_TRUE(WIFEXITED(status)) << f.line;
        EXPECT_EQ(WEXITSTATUS(status), f.status) << f.line;
        EXPECT_NE(errors.find(f.why), std::string::npos) << f.line << "\n" << errors;
    }
}

namespace {

/// The level (dB) of `hz` in one channel of a file: the Goertzel power over the whole file.
double LevelAt(const mediatest::SoundFile& file, int channel, double hz)
{
    // `w` is the phase step per sample in radians. For 50 Hz at 48000 Hz it is about 0.006545,
    // which makes the coefficient about 1.999957.
    const double w = 2.0 * M_PI * hz / file.rate, coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (int64_t i = 0; i < file.frames; ++i) {
        // Samples are interleaved, so frame i of a channel sits at i * channels + channel. The
        // product is formed in 64 bits before the cast.
        const double s = file.samples[size_t(i * file.channels + channel)] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The last two states alone give the squared magnitude at `hz`; the phase is not needed.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // Dividing by the frame count once still leaves a steady tone's result growing with length, so
    // levels compare only between files of equal length. The 1e-30 keeps the logarithm finite:
    // pure silence gives -300 dB.
    return 10.0 * std::log10(power / double(file.frames) + 1e-30);
}

/// Pink noise (a different draw per channel) with a 50 Hz hum.
bool WriteHummingNoise(const std::string& path)
{
    // The fixed seed repeats the same noise on each run, so the measured levels do not vary from
    // one run to the next.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> white(-1.0f, 1.0f);
    // One set of filter memories per channel, kept outside the callback because each sample builds
    // on the previous one. The result depends on the frames of a channel being asked for in order.
    std::vector<std::array<float, 7>> state(2, std::array<float, 7>{});
    return mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000 * 3,
                                     [&](int64_t i, int c) {
                                         std::array<float, 7>& b = state[size_t(c)];
                                         const float w = white(random);
                                         b[0] = 0.99886f * b[0] + w * 0.0555179f;
                                         b[1] = 0.99332f * b[1] + w * 0.0750759f;
                                         b[2] = 0.96900f * b[2] + w * 0.1538520f;
                                         b[3] = 0.86650f * b[3] + w * 0.3104856f;
                                         b[4] = 0.55000f * b[4] + w * 0.5329522f;
                                         b[5] = -0.7616f * b[5] - w * 0.0168980f;
                                         // b[6] still holds the value from the channel's previous
                                         // sample here. Updating it before this sum would remove
                                         // that one-sample delay and change the spectrum.
                                         const float pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362f;
                                         b[6] = w * 0.115926f;
                                         // The hum is the same in both channels, so only the noise
                                         // tells them apart, and that difference is what the width
                                         // check needs. One hum period is 960 frames, so the
                                         // 144000 frames hold exactly 150 periods and LevelAt
                                         // reads the tone without leakage from a cut period.
                                         return 0.05f * pink + 0.3f * float(std::sin(2.0 * M_PI * 50.0 * double(i) / 48000.0));
                                     });
}

} // namespace

// Checks the effects twice over: by the rack text and by the rendered audio. The first run renders
// the clip plain, with the hum notch and at width 0; the second copies the clip and sets the copy
// differently.
TEST_F(HostSectionPanel, TheGenericSectionsDriveTheClipsEffects)
{
    hvtest::TempDir files;
    const std::string wav = (files / "hum.wav").string();
    ASSERT_TRUE(WriteHummingNoise(wav));
    const std::string start = "--prefs '" + (files / "prefs").string() + "' --session 'new " +
                              (files / "s.hvsx").string() + " 48000 stereo' --session 'insert " + wav + "' ";
    const std::string plain = (files / "plain.wav").string(), notched = (files / "notched.wav").string(),
                      narrow = (files / "narrow.wav").string();
    int status = 0;
    std::string errors;
    // The order of the lines matters. The plain mixdown comes before any setting, the notch is
    // undone before the next render, and the paste is undone before the width is written, so each
    // mixdown shows one change against the same single clip.
    std::string printed = RunHost(
        start + "--session 'mixdown-new all " + plain + "' --session 'panel-set 1:1 model_restoration 3=1' "
                "--session racks --session 'panel 1:1 model_restoration' --session 'mixdown-new all " + notched +
                "' --session undo --session racks --session 'select-clips 1:1' --session copy --session 'spot next' "
                "--session paste --session undo --session 'panel-set 1:1 model_stereowidth 1=1 2=0' --session "
                "'mixdown-new all " + narrow + "'",
        status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    // This is the first undo, the one that follows the notched mixdown. Searching for the empty
    // rack from here keeps earlier output from satisfying the check.
    const size_t undo = printed.find("undo\n");
    ASSERT_NE(undo, std::string::npos) << printed;
    for (const char* line : {"panel-set 1:1 model_restoration 3=1\n3 restoration_hum 1 1 0\n",
                             "1:1 rack \"Clip: hum (Track 1)\" on: 0 \"Hum Notch\"", "3 restoration_hum 1 1 0\n",
                             "5 restoration_hum_amount 0.5 50 0 %\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    EXPECT_NE(printed.find("1:1 rack \"Clip: hum (Track 1)\" on: empty", undo), std::string::npos)
        << "undo takes the effect out\n" << printed;

    const mediatest::SoundFile before = mediatest::ReadSoundFile(plain), after = mediatest::ReadSoundFile(notched),
                               mono = mediatest::ReadSoundFile(narrow);
    ASSERT_EQ(before.channels, 2);
    // LevelAt depends on the length, so the comparison below holds only for equal frame counts.
    ASSERT_EQ(after.frames, before.frames);
    // 25 dB is a factor of about 18 in amplitude: a hum of 0.3 must fall to about 0.017 or less in
    // both channels.
    for (int c = 0; c < 2; ++c)
        EXPECT_GE(LevelAt(before, c, 50.0) - LevelAt(after, c, 50.0), 25.0) << "channel " << c;
    ASSERT_EQ(mono.channels, 2);
    // The largest left-right gap over the whole file; the limit of 1e-5 leaves room for rounding
    // in the float samples.
    double difference = 0.0;
    for (int64_t i = 0; i < mono.frames; ++i)
        difference = std::max(difference, double(std::fabs(mono.samples[size_t(2 * i)] - mono.samples[size_t(2 * i + 1)])));
    EXPECT_LT(difference, 1e-5) << "width 0: the channels are one";

    // A copy of the clip has its own effect, found again by the GUID its copy of the values holds;
    // with both selected the panel shows where they differ.
    printed = RunHost(start + "--session 'panel-set 1:1 model_restoration 3=1' --session 'select-clips 1:1' --session "
                              "copy --session 'spot next' --session paste --session racks --session 'select-clips 1:1 1:2'"
                              " --session 'panel-set 1:2 model_restoration 5=0.9' --session racks --session "
                              "'panel selected model_restoration'",
                      status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    // Clip 1:1 keeps the amount 0.5 while 1:2 is set to 0.9. The panel then shows 0.5 and 50 with
    // a 5 in the column after them, which is 0 where the clips agree, as for the hum switch that
    // is on in both.
    for (const char* line : {"1:2 rack \"Clip: hum (Track 1)\" on: 0 \"Hum Notch\"",
                             "panel selected model_restoration\n0 restoration_enabled 1 1 0\n",
                             "3 restoration_hum 1 1 0\n", "5 restoration_hum_amount 0.5 50 5 %\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
}

// The panel is read right after the write, with no waiting line between, so parameter 18 must
// already show 1 at that point.
TEST_F(HostSectionPanel, TheClaritySectionMeasuresTheClipBeforeItAnswers)
{
    hvtest::TempDir files;
    const std::string wav = (files / "hum.wav").string();
    ASSERT_TRUE(WriteHummingNoise(wav));
    int status = 0;
    std::string errors;
    const std::string printed =
        RunHost("--prefs '" + (files / "prefs").string() + "' --session 'new " + (files / "s.hvsx").string() +
                    " 48000 stereo' --session 'insert " + wav + "' --session 'panel-set 1:1 model_clarity 0=1 1=1' "
                    "--session 'panel 1:1 model_clarity' --session racks --session undo --session racks",
                status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    const size_t undo = printed.find("undo\n");
    ASSERT_NE(undo, std::string::npos) << printed;
    for (const char* line : {"panel 1:1 model_clarity\n0 clarity_enabled 1 1 0\n1 clarity_dynamics 1 1 0\n",
                             "18 clarity_analysis_status 0.333333 1 0\n",
                             "1:1 rack \"Clip: hum (Track 1)\" on: 0 \"Dynamics\""})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    // The loop above cannot tell on which side of the undo the effect was listed, so its place is
    // checked here and the empty rack is searched after it.
    EXPECT_LT(printed.find("on: 0 \"Dynamics\""), undo);
    EXPECT_NE(printed.find("1:1 rack \"Clip: hum (Track 1)\" on: empty", undo), std::string::npos) << printed;
}

namespace {

/// The lines of `printed` from `from` up to `to` (the end when absent), without the summary and
/// status lines, which tell of the history rather than of the clips, and without empty racks (a
/// clip's rack, once made, stays when undo takes its last effect out).
std::string ClipState(const std::string& printed, size_t from, size_t to, const std::string& measured = {})
{
    std::istringstream in(printed.substr(from, to == std::string::npos ? std::string::npos : to - from));
    std::string state, line;
    while (std::getline(in, line))
        if (line.find("newest entry") == std::string::npos && line.rfind("status ", 0) != 0 &&
            line.find("on: empty") == std::string::npos &&
            (measured.empty() || line.find(measured) == std::string::npos))
            state += line + "\n";
    return state;
}

} // namespace

// For each case a new run sets 1:1 alone, prints both clips, writes over both, undoes once and
// prints them again. The two printouts must match, which fails if undo gives both clips the same
// old value.
TEST_F(HostSectionPanel, UndoOfAWriteOverSeveralClipsGivesEachClipItsOwnState)
{
    hvtest::TempDir files;
    const std::string a = (files / "hum.wav").string(), b = (files / "b.wav").string();
    ASSERT_TRUE(WriteHummingNoise(a));
    ASSERT_TRUE(mediatest::WriteSoundFile(b, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 96000,
                                          [](int64_t i, int) { return 0.2f * float(std::sin(double(i) * 0.05)); }));
    // One clip goes on each track, so they are addressed as 1:1 and 2:1; they last 3 s and 2 s.
    const std::string start = "--prefs '" + (files / "prefs").string() + "' --session 'new " +
                              (files / "s.hvsx").string() + " 48000 stereo' --session 'add-clip " + a +
                              " track=1' --session 'add-clip " + b + " track=2' ";
    struct Case {
        const char* section;
        const char* setup; // written to 1:1 alone first, so that the two clips differ
        const char* write; // then over both
        const char* measured = ""; // readings of a measurement, which undo keeps (no setting)
    };
    // Duration targets as normalised values of 0 to 86400 s: 20 s and 15 s.
    const Case cases[] = {
        {"model_pan", "1=0.2", "1=0.9"},
        {"model_restoration", "3=1", "3=1"},
        {"model_restoration", "3=1 5=0.9", "5=0.2"},
        {"model_volume", "1=1 2=0.8", "1=1 2=0.3"},
        {"model_stereowidth", "1=1 2=0.1", "2=0.9"},
        {"model_soundeffects", "1=1", "1=0"},
        {"model_clarity", "3=1", "3=1 4=0.9"},
        {"model_loudness", "0=0", "0=1"},
        // Matching measures the second clip and sets its gain; undo takes the gain back.
        {"model_loudness", "1=1", "1=1", "loudness_"},
        {"model_duration", "1=0.000231481", "1=0.000173611"},
        {"model_duration", "1=0.000231481", "0=0"},
    };
    for (const Case& c : cases) {
        const std::string section = c.section;
        // The same lines are run before the write and after the undo, so the two texts compare
        // line by line. Racks and clips are included because a section can change effects or clip
        // lengths as well as its own values.
        const std::string readings = "--session 'panel 1:1 " + section + "' --session 'panel 2:1 " + section +
                                     "' --session racks --session clips ";
        int status = 0;
        std::string errors;
        const std::string printed =
            RunHost(start + "--session 'panel-set 1:1 " + section + " " + c.setup +
                        "' --session 'select-clips 1:1 2:1' " + readings + "--session 'panel-set selected " +
                        section + " " + c.write + "' --session undo " + readings,
                    status, errors);
        SCOPED_TRACE(section + " " + c.write);
        ASSERT_EQ(status, 0) << printed << errors;
        // The echoed lines cut the output into three parts: the first reading from `before` to
        // `write`, the write's own output from `write` to `undo`, and the second reading from
        // `after` to the end.
        const size_t before = printed.find("panel 1:1 " + section + "\n");
        const size_t write = printed.find("panel-set selected");
        const size_t undo = printed.find("undo\n", write);
        ASSERT_NE(undo, std::string::npos) << printed;
        const size_t after = printed.find("panel 1:1 " + section + "\n", undo);
        ASSERT_NE(after, std::string::npos) << printed;
        // The first line of this part is the echoed command. If the write reported nothing more,
        // the first and last newline are the same one and the check fails, so a write without
        // effect cannot pass as a good undo.
        EXPECT_NE(ClipState(printed, write, undo).find('\n'), ClipState(printed, write, undo).rfind('\n'))
            << "the write changed a reading\n" << printed;
        // The matching switch itself is compared on its own.
        if (*c.measured)
            EXPECT_NE(printed.find("1 loudness_auto_match 0 0 0", printed.find("panel 2:1 model_loudness", undo)),
                      std::string::npos)
                << printed;
        EXPECT_EQ(ClipState(printed, before, write, c.measured), ClipState(printed, after, std::string::npos, c.measured))
            << printed;
    }
}

// A line with a refused value must leave neither a changed parameter nor a history entry behind.
TEST_F(HostSectionPanel, ARefusedWriteFailsTheLineAndAddsNoEntry)
{
    hvtest::TempDir files;
    const std::string wav = (files / "a.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 480000));
    const std::string start = "--prefs '" + (files / "prefs").string() + "' --session 'new " +
                              (files / "s.hvsx").string() + " 48000 stereo' --session 'insert " + wav + "' ";
    struct Case {
        const char* line;
        const char* why;
    };
    // In the second case parameter 0 is set to 0 before parameter 2 is refused, so the panel must
    // read loudness_enabled as 1 again afterwards.
    const Case cases[] = {
        {"panel-set 1:1 model_loudness 2=0.5", "model_loudness refused parameter 2: the parameter is read-only (code 7)"},
        // The first write is taken back with the line.
        {"panel-set 1:1 model_loudness 0=0 2=0.5", "model_loudness refused parameter 2: the parameter is read-only"},
        {"panel-set 1:1 model_duration 4=0.5",
         "model_duration refused parameter 4: the section takes no value for this parameter (code 1)"},
    };
    for (const Case& c : cases) {
        int status = 0;
        std::string errors;
        // `--keep-going` lets the history and panel lines run after the failed one; the exit
        // status is still 1.
        const std::string printed = RunHost(start + "--keep-going --session '" + c.line +
                                                "' --session history --session 'panel 1:1 model_loudness'",
                                            status, errors);
        ASSERT_TRUE(WIFEXITED(status)) << c.line;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.line;
        EXPECT_NE(errors.find(c.why), std::string::npos) << c.line << "\n" << errors;
        EXPECT_EQ(printed.find("\"Sound Panel\""), std::string::npos) << c.line << "\n" << printed;
        EXPECT_NE(printed.find("0 loudness_enabled 1 1 0"), std::string::npos) << c.line << "\n" << printed;
    }
}

TEST_F(HostSectionPanel, ATargetIsAppliedToAClipWhoseSectionFlagWasNeverWritten)
{
    hvtest::TempDir files;
    const std::string wav = (files / "a.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 480000));
    int status = 0;
    std::string errors;
    // 20 s, as the normalised value of 0 to 86400 s, on a fresh 10 s clip.
    const std::string printed =
        RunHost("--prefs '" + (files / "prefs").string() + "' --session 'new " + (files / "s.hvsx").string() +
                    " 48000 stereo' --session 'insert " + wav + "' --session 'panel-set 1:1 model_duration "
                    "1=0.000231481' --session 'panel 1:1 model_duration' --session clips",
                status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    // Only parameter 1 was written, yet the section must read as enabled.
    EXPECT_NE(printed.find("0 duration_enabled 1 1 0"), std::string::npos) << printed;
    EXPECT_NE(printed.find("1 duration_target 0.000231481 20 0"), std::string::npos) << printed;
    const size_t clip = printed.find("1:1 \"a\" start 0 end ");
    // Stops before the parsing below, where adding to npos would wrap round and read a number from
    // the wrong place.
    ASSERT_NE(clip, std::string::npos) << printed;
    // stol stops at the first character after the digits, so the rest of the line does not matter.
    const long end = std::stol(printed.substr(clip + std::strlen("1:1 \"a\" start 0 end ")));
    // The six-digit target gives 0.000231481 * 86400 = 19.99996 s, about 959998 frames, so an
    // exact match would be wrong; 48 frames are 1 ms.
    EXPECT_NEAR(double(end), 960000.0, 48.0) << "stretched to 20 s\n" << printed;
}
