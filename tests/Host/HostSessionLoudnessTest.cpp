// hvhost run as a program: clips of a session measured and matched to a loudness target.

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

class HostSessionLoudness : public hvtest::IsolatedFolders {
protected:
    // Two stereo noise files of 3 s, one quiet and one loud, on rows 1 and 2, then `lines`.
    std::string Run(const std::string& lines)
    {
        const auto noise = [](float level) {
            return [level](int64_t i, int c) {
                uint32_t s = uint32_t(i * 2 + c) * 2654435761u;
                s ^= s >> 13;
                s *= 1274126177u;
                return level * (float(s >> 8) / float(1u << 24) * 2.0f - 1.0f);
            };
        };
        const std::string quiet = (files / "quiet.wav").string(), loud = (files / "loud.wav").string();
        EXPECT_TRUE(mediatest::WriteSoundFile(quiet, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 144000, noise(0.02f)));
        EXPECT_TRUE(mediatest::WriteSoundFile(loud, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 144000, noise(0.4f)));
        return hosttest::RunHostWithPrefs(files / "prefs",
                                          "--session 'new " + (files / "s.hvsx").string() +
                                              " 48000 stereo' --session 'add-clip " + quiet +
                                              " track=1 at=0' --session 'add-clip " + loud + " track=2 at=0' " + lines,
                                          status, errors);
    }

    // The number after `label` on the line of `clip` in what the line `line` printed.
    static double Figure(const std::string& out, const std::string& line, const std::string& clip,
                         const std::string& label = "")
    {
        const size_t at = out.find(line);
        const size_t row = out.find("  " + clip + " ", at == std::string::npos ? 0 : at);
        if (at == std::string::npos || row == std::string::npos)
            return NAN;
        const size_t start = row + clip.size() + 3;
        if (label.empty())
            return std::stod(out.substr(start));
        const size_t value = out.find(label, start);
        return value == std::string::npos ? NAN : std::stod(out.substr(value + label.size()));
    }

    hvtest::TempDir files;
    int status = 0;
    std::string errors;
};

TEST_F(HostSessionLoudness, MatchesTwoClipsToOneTargetInOneStep)
{
    const std::string out = Run("--session 'match-clip-loudness 1:1 2:1 type=ebu target=-23'"
                                " --session 'measure-loudness 1:1 2:1 type=rms'");
    ASSERT_EQ(status, 0) << errors << out;
    const std::string line = "match-clip-loudness 1:1 2:1 type=ebu target=-23";
    const double quiet = Figure(out, line, "1:1"), loud = Figure(out, line, "2:1");
    EXPECT_LT(quiet, loud);
    // Each gain is the target less the reading (the quiet file is raised by at most +12 dB).
    EXPECT_NEAR(Figure(out, line, "2:1", "gain "), -23.0 - loud, 0.01);
    EXPECT_NEAR(Figure(out, line, "1:1", "gain "), std::min(-23.0 - quiet, 12.04), 0.01);
    EXPECT_NE(out.find("newest entry \"Set Clip Gain\""), std::string::npos) << out;
    EXPECT_NE(out.find("  1:1 "), std::string::npos);
    // Readings are of the clips' source audio, which the gain leaves alone.
    EXPECT_NE(out.find(" dB\n", out.find("measure-loudness 1:1 2:1 type=rms")), std::string::npos) << out;
}

TEST_F(HostSessionLoudness, RefusesATargetOutsideTheTypesRange)
{
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"match-clip-loudness 1:1 type=ebu target=-3", "outside the type's range -23.00 LUFS"},
        {"match-clip-loudness 1:1 type=itu target=-60", "outside the type's range -40.00 to -5.00 LUFS"},
        {"match-clip-loudness 1:1 type=rms target=-20 tolerance=1", "tolerance 1 is outside"},
    };
    for (const auto& c : cases) {
        const std::string out = Run(std::string("--session '") + c.line + "'");
        EXPECT_EQ(status, 1) << c.line;
        EXPECT_NE(errors.find(c.says), std::string::npos) << c.line << "\n" << errors;
        EXPECT_EQ(out.find("Set Clip Gain"), std::string::npos) << c.line;
    }
}

// A clip whose gain cannot reach what the target needs (its gain holds +12.04 dB at most) is said
// to fall short, with what it needs and what it got; the others are not.
TEST_F(HostSessionLoudness, AClipGainThatStopsShortIsWarnedOf)
{
    const std::string line = "match-clip-loudness 1:1 2:1 type=itu target=-5";
    const std::string out = Run("--session '" + line + "'");
    ASSERT_EQ(status, 0) << errors << out;
    const double quiet = Figure(out, line, "1:1");
    ASSERT_GT(-5.0 - quiet, 12.1) << out;
    EXPECT_NEAR(Figure(out, line, "1:1", "gain "), 12.04, 0.01);
    const std::string warning = "warning: clip 1:1 needs +";
    const size_t at = errors.find(warning);
    ASSERT_NE(at, std::string::npos) << errors;
    EXPECT_NEAR(std::stod(errors.substr(at + warning.size())), -5.0 - quiet, 0.011) << errors;
    EXPECT_NE(errors.find(" dB to reach the target; its gain stops at +12.04 dB", at), std::string::npos) << errors;
    EXPECT_EQ(errors.find("clip 2:1"), std::string::npos) << errors;
}

} // namespace
