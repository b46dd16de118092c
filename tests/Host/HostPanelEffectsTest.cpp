// The sound panel's built-in effects applied to a file through hvhost's effect verb.

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Runs a two-channel test tone through one effect at a time in the host program and checks the
// samples that come back. Apply opens the tone, runs the effect, writes the result as floats and
// returns it channel by channel. The two channels differ in frequency, so a filter or a width
// change shows as a difference between them. Tone also serves as the exact reference when an
// effect should leave the signal alone.
constexpr int kRate = 44100;
constexpr int64_t kFrames = 2 * kRate;

/// Left a 20 Hz sine, right a 1 kHz sine, both at -10 dB RMS.
float Tone(int64_t i, int c)
{
    // The factor 10^-0.5 is -10 dB, and the square root of 2 turns that RMS value into a peak of
    // about 0.447.
    const double hz = c == 0 ? 20.0 : 1000.0;
    return float(std::pow(10.0, -0.5) * std::sqrt(2.0) * std::sin(2.0 * std::numbers::pi * hz * double(i) / kRate));
}

double LastSecondLevel(const std::vector<float>& x)
{
    // Measuring the last second leaves out the start, where a filter is still settling. The input
    // must hold at least kRate samples, or the unsigned start index wraps round. The floor of
    // 1e-30 makes silence read -300 dB instead of minus infinity.
    double sum = 0.0;
    for (size_t i = x.size() - kRate; i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return 10.0 * std::log10(std::max(sum / kRate, 1e-30));
}

class HostPanelEffects : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        tone_ = (files_ / "tone.wav").string();
        ASSERT_TRUE(mediatest::WriteSoundFile(tone_, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, kFrames, Tone));
    }

    /// The channels of the tone after the effect line, written as floats.
    std::vector<std::vector<float>> Apply(const std::string& effect)
    {
        const std::string out = (files_ / "out.wav").string();
        int status = 0;
        std::string errors;
        const std::string printed = hosttest::RunHost("--prefs '" + (files_ / "prefs").string() + "' --open '" + tone_ +
                                                          "' --edit '" + effect + "' --edit 'write " + out + " float'",
                                                      status, errors);
        EXPECT_EQ(status, 0) << effect << "\n" << printed << errors;
        const mediatest::SoundFile file = mediatest::ReadSoundFile(out);
        // The level and sample checks index by the input's length, so the effect must neither
        // lengthen nor shorten the file.
        EXPECT_EQ(file.frames, kFrames) << effect;
        return file.Planes();
    }

    hvtest::TempDir files_;
    std::string tone_;
};

TEST_F(HostPanelEffects, EachEffectChangesTheFileAsItShould)
{
    std::vector<std::vector<float>> x = Apply("effect hv.HighPass cutoff=80");
    ASSERT_EQ(x.size(), 2u);
    EXPECT_LE(LastSecondLevel(x[0]), -30.0); // 20 Hz, two octaves under the cutoff
    EXPECT_NEAR(LastSecondLevel(x[1]), -10.0, 0.1);

    x = Apply("effect hv.HardLimiter inputGain=12 ceiling=-1");
    ASSERT_EQ(x.size(), 2u);
    // A ceiling of -1 dB is about 0.891. The tone's peak of 0.447 raised by 12 dB would reach
    // about 1.78, so the limiter has real work to do, and the lower bound rules out output that is
    // merely quiet.
    const float ceiling = float(std::pow(10.0, -1.0 / 20.0));
    float peak = 0.0f;
    for (const auto& c : x)
        for (float v : c)
            peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, ceiling);
    EXPECT_GT(peak, 0.9f * ceiling);

    x = Apply("effect hv.StereoWidth width=0");
    ASSERT_EQ(x.size(), 2u);
    // The inputs differ, so equal channels show that the width was taken away, and the comparison
    // is exact.
    EXPECT_EQ(x[0], x[1]);

    x = Apply("effect hv.Reverb dry=100 wet=0");
    ASSERT_EQ(x.size(), 2u);
    // Fully dry must return the tone bit for bit. A step of 97 frames samples the whole file
    // without comparing every frame.
    for (int c = 0; c < 2; ++c)
        for (int64_t i = 0; i < kFrames; i += 97)
            ASSERT_EQ(x[size_t(c)][size_t(i)], Tone(i, c)) << c << " " << i;
    x = Apply("effect hv.Reverb wet=50");
    ASSERT_EQ(x.size(), 2u);
    EXPECT_NE(x[1][kRate], Tone(kRate, 1));
}

} // namespace
