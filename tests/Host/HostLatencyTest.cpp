// Effects that delay their output, as a person meets them: the sound panel's volume (a look-ahead
// limiter in the clip's rack) and the limiter in a track's rack, in a session's mixdown and its
// playback; the limiter applied to a file as an effect and through the file's rack. Each stays in
// time with the dry audio, sample for sample, and whole.

#include <sys/wait.h>

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

using hosttest::RunHost;

namespace {

class HostLatency : public hvtest::IsolatedFolders {};

/// Different at every sample and channel, and under the limiter's ceiling (-0.1 dBFS).
float Quiet(int64_t i, int c, double hz) { return float(0.3 * std::sin(2.0 * M_PI * hz * double(i) / 48000.0 + c)); }

bool WriteQuiet(const std::string& path, int64_t frames, double hz)
{
    return mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, frames,
                                     [hz](int64_t i, int c) { return Quiet(i, c, hz); });
}

/// The largest difference of the file's samples from value(i, c); infinite for another shape.
double Difference(const std::string& path, int64_t frames, const std::function<float(int64_t, int)>& value)
{
    const mediatest::SoundFile file = mediatest::ReadSoundFile(path);
    if (file.channels != 2 || file.frames != frames)
        return INFINITY;
    double worst = 0.0;
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            worst = std::max(worst, std::fabs(double(file.samples[size_t(2 * i + c)]) - double(value(i, c))));
    return worst;
}

} // namespace

TEST_F(HostLatency, TheLimiterAppliedToAQuietFileLeavesItSampleForSample)
{
    hvtest::TempDir files;
    const std::string source = (files / "quiet.wav").string();
    ASSERT_TRUE(WriteQuiet(source, 48000, 441.0));
    const auto same = [](int64_t i, int c) { return Quiet(i, c, 441.0); };
    struct Row {
        const char* what;
        std::string lines;
        double tolerance;
    };
    const Row rows[] = {
        {"the effect over the file", "--edit 'effect hv.HardLimiter ceiling=-0.1 inputGain=0'", 0.0},
        // The edit's crossfades at the selection's ends round by an ulp.
        {"the effect over a selection",
         "--edit 'select 1001 30001' --edit 'effect hv.HardLimiter ceiling=-0.1 inputGain=0'", 1e-7},
        {"the file's rack",
         "--edit 'rack-add 0 hv.HardLimiter ceiling=-0.1 inputGain=0' --edit 'rack-add 3 hv.HardLimiter lookAhead=20' "
         "--edit rack-apply",
         0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string out = (files / "out.wav").string();
        int status = -1;
        std::string errors;
        const std::string printed = RunHost("--prefs '" + (files / "prefs").string() + "' --open '" + source + "' " +
                                                row.lines + " --edit 'write " + out + " float'",
                                            status, errors);
        ASSERT_EQ(status, 0) << printed << errors;
        EXPECT_LE(Difference(out, 48000, same), row.tolerance);
    }
}

TEST_F(HostLatency, ASessionWithPanelSectionsAndLookAheadEffectsMixesAndPlaysInTimeWithItsDrySources)
{
    hvtest::TempDir files;
    const std::string a = (files / "a.wav").string(), b = (files / "b.wav").string(), c = (files / "c.wav").string();
    ASSERT_TRUE(WriteQuiet(a, 30000, 300.0));
    ASSERT_TRUE(WriteQuiet(b, 25001, 710.0));
    ASSERT_TRUE(WriteQuiet(c, 20000, 1234.5));
    // Clip 1:1 from 0 and 2:1 from 1001 get the panel's volume at 0 dB (its limiter with 12 ms
    // look-ahead in each clip's rack); track 2 a limiter of its own at 20 ms; 3:1, from 333, is
    // dry. In time, the mix is the plain sum of the three files where they lie.
    const std::string session = (files / "s.hvsx").string();
    const std::string lines =
        "--prefs '" + (files / "prefs").string() + "' --session 'new " + session + " 48000 stereo' --session 'add-clip " +
        a + " track=1 at=0' --session 'add-clip " + b + " track=2 at=1001' --session 'add-clip " + c +
        " track=3 at=333' --session 'panel-set 1:1 model_volume 1=1 2=0.5' --session 'panel-set 2:1 model_volume 1=1 "
        "2=0.5' --session 'rack-mode track' --session 'select-tracks 2' --session 'add-effect hv.HardLimiter' "
        "--session racks ";
    const auto dry = [](int64_t i, int ch) {
        float sum = 0.0f;
        if (i < 30000)
            sum += Quiet(i, ch, 300.0);
        if (i >= 1001 && i < 1001 + 25001)
            sum += Quiet(i - 1001, ch, 710.0);
        if (i >= 333 && i < 333 + 20000)
            sum += Quiet(i - 333, ch, 1234.5);
        return sum;
    };
    const std::string mixdown = (files / "mix.wav").string();
    int status = -1;
    std::string errors;
    std::string printed = RunHost(lines + "--session 'mixdown-new all " + mixdown + "'", status, errors);
    ASSERT_EQ(status, 0) << printed << errors;
    // The racks say what they delay by at the session's rate.
    for (const char* line : {"1:1 rack \"Clip: a (Track 1)\" on: ", "; latency 576\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    EXPECT_LE(Difference(mixdown, 30000, dry), 1e-6) << "the mixdown";

    const std::string heard = (files / "heard.wav").string();
    printed = RunHost("--device-clock 50 --play-to '" + heard + "' " + lines, status, errors);
    ASSERT_EQ(status, 0) << printed << errors;
    EXPECT_LE(Difference(heard, 30000, dry), 1e-6) << "what playback plays";
}
