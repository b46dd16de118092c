// hvhost run as a program: the sound panel's loudness and pan sections on a clip of noise, and the
// mixdown of the panned clip.

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "LoudnessReference.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Checks loudness matching and panning both by what the host prints and by the audio it mixes
// down. Pink noise of a known loudness is written to a file, inserted in a session, changed
// through panel verbs and rendered. Physical picks single parameter values out of the printed
// text, while IntegratedLoudness has ffmpeg measure a rendered file, so the host's own meter is
// not the only judge. The first test also undoes both steps; the second compares two ways of
// matching in mono and stereo sessions.
class HostPanelLoudness : public hvtest::IsolatedFolders {};

/// The physical value on the line of parameter `id` that follows the line `after`.
double Physical(const std::string& out, const std::string& after, int id, int* code = nullptr)
{
    // The number is searched for right after a line break and with a space behind it, so id 1 does
    // not match 10 or a digit inside a value. A missing heading or line gives NAN, which fails the
    // comparisons made with it.
    const size_t from = out.find(after);
    const size_t line = out.find("\n" + std::to_string(id) + " ", from == std::string::npos ? 0 : from);
    if (from == std::string::npos || line == std::string::npos)
        return NAN;
    // "ID NAME NORMALIZED PHYSICAL CODE"
    size_t at = line + 1;
    // Three spaces are passed to get from the id to the physical value. In "1 pan_position 0.2 0.2
    // 0" that lands on the second 0.2, and the number ends at the next space.
    for (int field = 0; field < 3; ++field)
        at = out.find(' ', at) + 1;
    const double value = std::stod(out.substr(at));
    // The code is the field after the physical value, so the search goes on from where that value
    // starts.
    if (code)
        *code = std::stoi(out.substr(out.find(' ', at) + 1));
    return value;
}

TEST_F(HostPanelLoudness, MatchesAClipToTheTargetAndPansItInTwoUndoableSteps)
{
    hvtest::TempDir files;
    constexpr int kRate = 48000;
    constexpr size_t kLength = kRate * 3;
    // The two channels come from different seeds, and together they are scaled to -30. Matching to
    // -23 must then add 7 dB, the gain expected in the clip line.
    const loudnesstest::Planes planes = loudnesstest::ScaledTo(
        {loudnesstest::PinkNoise(kLength, 0.2, 1), loudnesstest::PinkNoise(kLength, 0.2, 2)}, kRate, -30.0);
    const std::string wav = (files / "noise.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, int64_t(kLength),
                                          [&](int64_t i, int c) { return planes[size_t(c)][size_t(i)]; }));
    const std::string centred = (files / "centred.wav").string(), panned = (files / "panned.wav").string();
    int status = 0;
    std::string errors;
    // The order carries the test: the first mixdown is taken after matching but before panning, so
    // the two files differ by the pan alone. Clips and the loudness section are printed again
    // after both undos.
    const std::string out = hosttest::RunHost(
        "--prefs '" + (files / "prefs").string() + "' --session 'new " + (files / "s.hvsx").string() +
            " 48000 stereo' --session 'insert " + wav +
            "' --session 'panel-set 1:1 model_loudness 0=1 1=1' --session 'panel 1:1 model_loudness'"
            " --session clips --session 'mixdown-new all " + centred + "' --session 'panel-set 1:1 model_pan 1=0.25'"
            " --session 'panel 1:1 model_pan' --session 'mixdown-new all " + panned + "' --session undo --session undo --session clips --session 'panel 1:1 model_loudness'",
        status, errors);
    // The status is in the form the wait calls give, so it must be known that the process exited
    // before its exit code is taken out.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << errors << out;

    const std::string matched = "panel 1:1 model_loudness\n";
    EXPECT_NEAR(Physical(out, matched, 2), -30.0, 0.1) << out;
    int code = -1;
    EXPECT_NEAR(Physical(out, matched, 3, &code), -23.0, 0.1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Physical(out, matched, 4), 1.0) << "measured";
    // The gain shown is the distance from the measured -30 to the target of -23.
    EXPECT_NE(out.find("clips\n  1:1 \"noise\" start 0 end 144000 selected gain +7.0"), std::string::npos) << out;
    EXPECT_EQ(Physical(out, "panel 1:1 model_pan\n", 1), 0.25);

    // Panned half way left, the stereo clip is balanced: its left channel as it was, its right
    // one turned down.
    const mediatest::SoundFile before = mediatest::ReadSoundFile(centred), after = mediatest::ReadSoundFile(panned);
    ASSERT_EQ(before.channels, 2);
    ASSERT_EQ(after.channels, 2);
    ASSERT_EQ(after.frames, before.frames);
    // The first index is 0 for the centred file and 1 for the panned one, the second is the
    // channel. The samples are interleaved, so frame i of channel c is at 2 * i + c.
    double energy[2][2] = {};
    for (int64_t i = 0; i < before.frames; ++i)
        for (int c = 0; c < 2; ++c) {
            energy[0][c] += std::pow(double(before.samples[size_t(2 * i + c)]), 2);
            energy[1][c] += std::pow(double(after.samples[size_t(2 * i + c)]), 2);
        }
    // Both sums are divisors below, so a silent centred mixdown has to stop the test here.
    ASSERT_GT(energy[0][0], 0.0);
    ASSERT_GT(energy[0][1], 0.0);
    EXPECT_NEAR(energy[1][0] / energy[0][0], 1.0, 0.01) << "the near side";
    // As energy ratios, 0.6 and 0.2 are about -2.2 dB and -7 dB: the far channel must be clearly
    // lower yet still heard.
    EXPECT_LT(energy[1][1] / energy[0][1], 0.6) << "the far side";
    EXPECT_GT(energy[1][1] / energy[0][1], 0.2);

    // Each panel-set was one entry: two undos take the pan and the matching back.
    const size_t undone = out.find("undo\n", out.find("undo\n") + 1);
    ASSERT_NE(undone, std::string::npos);
    // The line break directly after "selected" is part of the check, as a clip with a gain goes on
    // with the gain on that line.
    EXPECT_NE(out.find("clips\n  1:1 \"noise\" start 0 end 144000 selected\n", undone), std::string::npos)
        << "unity gain again\n" << out;
    EXPECT_EQ(Physical(out.substr(undone), matched, 1), 0.0) << "matching off again";
}

/// The integrated loudness ffmpeg's ebur128 filter reads of a file; NAN when it could not.
double IntegratedLoudness(const std::string& path)
{
    std::string text;
    // ffmpeg writes its report to the error stream, hence the redirection into the pipe. The path
    // stands between single quotes, so it must not contain one. If the pipe cannot be opened the
    // text stays empty and the result is NAN.
    if (FILE* pipe = ::popen(("ffmpeg -nostats -hide_banner -i '" + path + "' -af ebur128 -f null - 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    // The summary's "I:" comes last.
    const size_t at = text.rfind("I:");
    return at == std::string::npos ? NAN : std::stod(text.substr(at + 2));
}

// One signal present in two channels reads about 3 dB louder than in one, because the measurement
// adds the channels' energies. A match that ignored how a mono clip lands in a stereo mix would
// miss the tolerance of 0.15 by far.
TEST_F(HostPanelLoudness, AMonoClipMatchedToATargetMixesDownAtItInMonoAndStereoSessions)
{
    hvtest::TempDir files;
    constexpr int kRate = 48000;
    constexpr size_t kLength = kRate * 3;
    const loudnesstest::Planes planes = loudnesstest::ScaledTo({loudnesstest::PinkNoise(kLength, 0.2, 3)}, kRate, -33.0);
    const std::string wav = (files / "mono.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, kRate, int64_t(kLength),
                                          [&](int64_t i, int) { return planes[0][size_t(i)]; }));
    // Both lines ask for -23, the first through the panel's own target and the second by naming
    // it, so all four mixes are held to one figure.
    struct Way {
        const char* what;
        const char* line;
    } ways[] = {
        {"the panel's loudness section", "panel-set 1:1 model_loudness 0=1 1=1"},
        {"match-clip-loudness", "match-clip-loudness 1:1 type=itu target=-23"},
    };
    for (const char* layout : {"mono", "stereo"})
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(layout) + ", " + way.what);
            // The first letter of the verb tells the ways apart, giving names such as mono-p.wav
            // and stereo-m.wav, so no run reads the mix of another.
            const std::string mix = (files / (std::string(layout) + "-" + way.line[0] + ".wav")).string();
            int status = 0;
            std::string errors;
            const std::string out = hosttest::RunHost(
                "--prefs '" + (files / "prefs").string() + "' --session 'new " + (files / "s.hvsx").string() +
                    " 48000 " + layout + "' --session 'add-clip " + wav + " track=1' --session '" + way.line +
                    "' --session 'mixdown-new all " + mix + "'",
                status, errors);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0) << errors << out;
            EXPECT_NEAR(IntegratedLoudness(mix), -23.0, 0.15) << out;
        }
}

} // namespace
