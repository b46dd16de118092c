// hvhost's mixdown run as a person runs it: files mixed into a WAV file read back, and the lines
// it refuses leaving the old file whole.

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

using hosttest::RunHost;

namespace {

// Each test writes float sources from one sine formula, runs the host with its own preferences
// folder and checks the printed text, the exit status and the output file. The first test works
// out every mixed sample again from the same formula and compares it with the file read back. The
// second puts known text in the output file beforehand, so that any write by a refused line shows.
class HostMixdown : public hvtest::IsolatedFolders {
protected:
    hvtest::TempDir files;
    // Built from files, so it must stay declared after it: members are initialised in declaration
    // order.
    std::string prefs = "--prefs '" + (files / "prefs").string() + "'";

    // The channel number shifts the phase, so swapped channels would show. At 0.2 the loudest sum
    // is about 0.2 + 0.708 * 0.2 = 0.34, well short of clipping.
    static float Value(int c, int64_t i) { return float(0.2 * std::sin(0.01 * double(i) + c)); }

    /// A float WAV of `channels` channels at 48 kHz holding Value(c, i).
    std::string Write(const std::string& name, int channels, int64_t frames)
    {
        const std::string path = (files / name).string();
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, 48000, frames,
                                              [](int64_t i, int c) { return Value(c, i); }));
        return path;
    }
};

TEST_F(HostMixdown, MixesTheFilesIntoOneWaveFile)
{
    const std::string stereo = Write("stereo.wav", 2, 20000);
    const std::string mono = Write("mono.wav", 1, 15000);
    const std::string out = (files / "mix.wav").string();
    hvtest::WriteFile(out, "an older mix"); // replaced whole
    int status = 0;
    // The mono file enters at 10000 and ends at 10000 + 15000 = 25000, past the stereo file's
    // 20000, so it sets the length of the mix.
    EXPECT_EQ(RunHost(prefs + " --quiet --mixdown \"" + out + " " + stereo + " " + mono + "@10000 type=24\"", status),
              "Mixed 2 files into \"" + out + "\": 25000 samples, 2 channels at 48000 Hz\n");
    EXPECT_EQ(status, 0);

    const mediatest::SoundFile read = mediatest::ReadSoundFile(out);
    EXPECT_EQ(read.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // Length and channel count are asserted because the loop below indexes 25000 * 2 interleaved
    // samples.
    ASSERT_EQ(read.frames, 25000);
    ASSERT_EQ(read.channels, 2);
    const std::vector<float>& mixed = read.samples;
    // The mono file plays at the pan power (-3 dB) in each channel.
    const double centre = std::pow(10.0, -3.0 / 20.0);
    double worst = 0.0;
    for (int64_t i = 0; i < 25000; ++i)
        for (int c = 0; c < 2; ++c) {
            double expected = i < 20000 ? Value(c, i) : 0.0;
            if (i >= 10000)
                expected += centre * Value(0, i - 10000);
            worst = std::max(worst, std::abs(double(mixed[size_t(i) * 2 + size_t(c)]) - expected));
        }
    // Two steps of a 24-bit sample, about 2.4e-7, leave room for rounding only.
    EXPECT_LE(worst, 2.0 / double(1 << 23));
}

TEST_F(HostMixdown, ALineThatCannotBeMixedLeavesTheOldFileAndFails)
{
    const std::string stereo = Write("stereo.wav", 2, 1000);
    const std::string out = (files / "mix.wav").string();
    hvtest::WriteFile(out, "an older mix");
    // In turn: a missing second source, an unsupported type, a negative position, no source at
    // all, then two outputs that are not WAV files.
    const std::string lines[] = {
        out + " " + stereo + " " + (files / "missing.wav").string(),
        out + " " + stereo + " type=12",
        out + " " + stereo + "@-5",
        out,
        // Only WAV files are written.
        (files / "mix.mp3").string() + " " + stereo,
        "- " + stereo,
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        int status = 0;
        EXPECT_EQ(RunHost(prefs + " --mixdown \"" + line + "\"", status), "");
        EXPECT_NE(status, 0);
        EXPECT_EQ(hvtest::ReadFile(out), "an older mix");
    }
    EXPECT_FALSE(std::filesystem::exists(files / "mix.mp3"));
}

} // namespace
