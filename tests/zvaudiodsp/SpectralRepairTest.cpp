/*
 * Checks the repair of damaged ranges from the audio around them, on synthetic tones and noise.
 * Short full-band gaps are interpolated sample by sample, while longer ranges, bands and masked
 * cells are rebuilt in frames; IsInterpolatedRepair tells which of the two applies to the
 * settings. Range builds the settings and Repaired runs the repair into a copy of the damaged
 * signal, which the tests compare with the clean one. The last tests cover missing surroundings,
 * ranges past the end of the source, failing callbacks and cancelling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "RenderTestSignals.h"
#include "Signals.h"
#include "zvaudiodsp/spectral/CellRaster.h"
#include "zvaudiodsp/spectral/Repair.h"
#include "zvcore/threads/ThreadPool.h"

namespace {

using dsp::spectral::RepairSettings;
using dsptest::Db;
using Channels = std::vector<std::vector<float>>;

constexpr int kRate = 48000;

// Band, mask and reference length keep their defaults, which stand for a repair of the full band.
// The length comes from channel 0, so all channels must be equally long.
RepairSettings Range(const Channels& in, int64_t start, int64_t length)
{
    RepairSettings s;
    s.sampleRate = kRate;
    s.channelCount = int(in.size());
    s.start = start;
    s.length = length;
    s.sourceLength = int64_t(in[0].size());
    return s;
}

// The repaired range put in place of the damaged one in a copy; the sink must get exactly the range.
Channels Repaired(const Channels& in, const RepairSettings& s, const dsp::ScanControl& control = {})
{
    Channels out = in;
    // Samples delivered so far for each channel. Added to the start of the range, it is the only
    // position the next delivery may have, so gaps and repeats fail.
    std::vector<int64_t> received(in.size(), 0);
    const bool ok = dsp::spectral::Repair(
        s,
        [&](int channel, int64_t position, int64_t count, float* to) {
            EXPECT_GE(position, 0);
            EXPECT_LE(position + count, int64_t(in[0].size()));
            std::copy_n(in[size_t(channel)].data() + position, count, to);
            return true;
        },
        [&](int channel, int64_t position, int64_t count, const float* samples) {
            EXPECT_EQ(position, s.start + received[size_t(channel)]);
            received[size_t(channel)] += count;
            std::copy_n(samples, count, out[size_t(channel)].data() + position);
            return true;
        },
        control);
    EXPECT_TRUE(ok);
    for (int64_t n : received)
        EXPECT_EQ(n, s.length);
    return out;
}

// RMS of the difference over [from, to) against the RMS of the reference there, dB.
double ErrorDb(const std::vector<float>& x, const std::vector<float>& reference, int64_t from, int64_t to)
{
    // Both sums are energies over the same samples, so the count cancels and 10 * log10 gives dB.
    // A result of -30 means the error holds a thousandth of the reference's energy. The reference
    // must not be silent in the range.
    double error = 0.0, power = 0.0;
    for (int64_t i = from; i < to; ++i) {
        const double d = double(x[size_t(i)]) - reference[size_t(i)];
        error += d * d;
        power += double(reference[size_t(i)]) * reference[size_t(i)];
    }
    return 10.0 * std::log10(error / power);
}

double Level(const std::vector<float>& x, int64_t from, int64_t to, double hz)
{
    return rendertest::FitSine(x.data() + from, size_t(to - from), hz, kRate).amplitude;
}

TEST(SpectralRepair, ShortGapsInASineAreInterpolatedFromEitherSideOrOne)
{
    const auto sine = dsptest::Sine(kRate, 1000.0, kRate, 0.5);
    // 240 samples, or five periods of the 1 kHz tone, so the gap cannot be bridged by simply
    // joining its two ends.
    const int64_t gap = kRate * 5 / 1000;
    // A reference of 0 ms leaves the choice to the repair, and 5000 ms asks for more than the one
    // second of audio there is. The last two gaps touch an end of the source, so only one side can
    // serve as reference.
    const struct {
        const char* what;
        int64_t start;
        unsigned referenceMs;
        double goalDb;
    } cases[] = {
        {"both sides, reference chosen", kRate / 2, 0, -30.0},
        {"both sides, 20 ms each", kRate / 2, 20, -30.0},
        {"both sides, more than the most", kRate / 2, 5000, -30.0},
        {"at the start: the side after alone", 0, 0, -30.0},
        {"at the end: the side before alone", kRate - gap, 0, -30.0},
    };
    for (const auto& c : cases) {
        // Both channels hold the same sine but get different damage, silence in one and a constant
        // 0.9 in the other. Both must come back to the sine, so the damaged samples cannot have
        // served as reference.
        Channels damaged = {sine, sine};
        dsptest::Silence(damaged[0], c.start, c.start + gap);
        std::fill(damaged[1].begin() + c.start, damaged[1].begin() + c.start + gap, 0.9f); // a different fault
        RepairSettings s = Range(damaged, c.start, gap);
        s.referenceMs = c.referenceMs;
        ASSERT_TRUE(dsp::spectral::IsInterpolatedRepair(s));
        zvcore::threads::ThreadPool pool(2, "repair-test");
        dsp::ScanControl control;
        control.parallelFor = dsp::MakeParallelFor(pool);
        const Channels out = Repaired(damaged, s, control);
        for (size_t ch = 0; ch < 2; ++ch) {
            EXPECT_LT(ErrorDb(out[ch], sine, c.start, c.start + gap), c.goalDb) << c.what << ", channel " << ch;
            EXPECT_TRUE(std::equal(out[ch].begin(), out[ch].begin() + c.start, damaged[ch].begin())) << c.what;
            EXPECT_TRUE(std::equal(out[ch].begin() + c.start + gap, out[ch].end(), damaged[ch].begin() + c.start + gap))
                << c.what;
        }
    }
}

TEST(SpectralRepair, ABandIsRepairedInFramesAndTheRestStays)
{
    // A 5 kHz burst of 100 ms over a 1 kHz tone, repaired over 4 to 6 kHz.
    const int64_t n = 2 * kRate, start = kRate, length = kRate / 10;
    const auto tone = dsptest::Sine(n, 1000.0, kRate, 0.5);
    Channels damaged = {tone};
    const auto burst = dsptest::Sine(n, 5000.0, kRate, 0.5);
    for (int64_t i = start; i < start + length; ++i)
        damaged[0][size_t(i)] += burst[size_t(i)];
    RepairSettings s = Range(damaged, start, length);
    // Limiting the band is what moves this repair from interpolation to frames, as the assertion
    // below confirms.
    s.lowHz = 4000.0;
    s.highHz = 6000.0;
    ASSERT_FALSE(dsp::spectral::IsInterpolatedRepair(s));
    const Channels out = Repaired(damaged, s);
    // The clean signal has nothing at 5 kHz, so the level is compared with the burst's own
    // amplitude: -30 dB leaves less than about 0.016 of its 0.5.
    EXPECT_LT(Db(Level(out[0], start, start + length, 5000.0) / 0.5), -30.0);
    EXPECT_NEAR(Db(Level(out[0], start, start + length, 1000.0) / 0.5), 0.0, 0.5);
    EXPECT_TRUE(std::equal(out[0].begin(), out[0].begin() + start, damaged[0].begin()));
    EXPECT_TRUE(std::equal(out[0].begin() + start + length, out[0].end(), damaged[0].begin() + start + length));

    // Through a mask selecting the band's cells over the range instead.
    dsp::spectral::CellRaster mask(length / 256 + 1, 240, 256);
    mask.Fill(0, mask.GetColumnCount(), 40, 60, true); // 4 to 6 kHz of 24 kHz in 240 rows
    // The band is opened to the full spectrum, so only the mask now limits the repair to 4 to 6
    // kHz.
    s.lowHz = 0.0;
    s.highHz = 24000.0;
    s.mask = &mask;
    s.maskOrigin = start;
    const Channels masked = Repaired(damaged, s);
    EXPECT_LT(Db(Level(masked[0], start, start + length, 5000.0) / 0.5), -30.0);
    EXPECT_NEAR(Db(Level(masked[0], start, start + length, 1000.0) / 0.5), 0.0, 0.5);
}

TEST(SpectralRepair, LongFullBandRangesAreRebuiltFromTheFramesAround)
{
    // 200 ms of a 1 kHz tone lost: too long to interpolate sample by sample.
    const int64_t n = 2 * kRate, start = kRate, length = kRate / 5;
    const auto tone = dsptest::Sine(n, 1000.0, kRate, 0.5);
    Channels damaged = {tone};
    dsptest::Silence(damaged[0], start, start + length);
    const RepairSettings s = Range(damaged, start, length);
    ASSERT_FALSE(dsp::spectral::IsInterpolatedRepair(s));
    const Channels out = Repaired(damaged, s);
    // Only the level at 1 kHz is checked, not the waveform: within 1 dB means an amplitude of
    // about 0.446 to 0.561.
    EXPECT_NEAR(Db(Level(out[0], start, start + length, 1000.0) / 0.5), 0.0, 1.0);
}

TEST(SpectralRepair, WithoutAudioOnEitherSideTheAudioStays)
{
    // The source is 480 samples long and the range covers all of it, so there is nothing to repair
    // from. The result must then equal the input exactly, for the full band and for a part of it.
    const Channels in = {dsptest::Noise(kRate / 100, 0.2, 3)};
    for (double highHz : {24000.0, 3000.0}) {
        RepairSettings s = Range(in, 0, int64_t(in[0].size()));
        s.highHz = highHz;
        EXPECT_EQ(Repaired(in, s), in) << highHz;
    }
}

TEST(SpectralRepair, ARangeRunningPastTheSourceReadsOnlyTheSource)
{
    const Channels in = {dsptest::Noise(kRate, 0.2, 5)};
    // The first two ranges begin at sample 47900 and end 100 samples past the source; the third
    // begins at 53000 and lies wholly beyond it.
    for (const auto& [start, highHz] : {std::pair<int64_t, double>{kRate - 100, 24000.0}, {kRate - 100, 3000.0},
                                        {kRate + 5000, 3000.0}}) {
        RepairSettings s = Range(in, start, 200);
        s.highHz = highHz;
        int64_t received = 0;
        EXPECT_TRUE(dsp::spectral::Repair(
            s,
            [&](int, int64_t position, int64_t count, float* to) {
                EXPECT_GE(position, 0);
                EXPECT_LE(position + count, kRate) << start << " " << highHz;
                // EXPECT does not stop the test, so the count is also cut to what the source
                // holds. At position 47900 a request for 200 would copy 100, and one starting past
                // the end copies none.
                std::copy_n(in[0].data() + position, std::max<int64_t>(0, std::min<int64_t>(count, kRate - position)), to);
                return true;
            },
            [&](int, int64_t, int64_t count, const float*) {
                received += count;
                return true;
            }));
        // The sink still gets the full length of the range, although the source holds only half of
        // it or none.
        EXPECT_EQ(received, 200);
    }
}

TEST(SpectralRepair, BadSettingsFailAndCancelStops)
{
    const Channels in = {dsptest::Noise(kRate, 0.2, 4)};
    auto reader = [&](int, int64_t position, int64_t count, float* to) {
        std::copy_n(in[0].data() + position, count, to);
        return true;
    };
    auto sink = [](int, int64_t, int64_t, const float*) { return true; };
    RepairSettings s = Range(in, 1000, 100);
    s.channelCount = 0;
    EXPECT_FALSE(dsp::spectral::Repair(s, reader, sink));
    s = Range(in, -1, 100);
    EXPECT_FALSE(dsp::spectral::Repair(s, reader, sink));
    // Back to valid settings, so that the next two failures come from the reader and the sink
    // alone.
    s = Range(in, 1000, 100);
    EXPECT_FALSE(dsp::spectral::Repair(s, [](int, int64_t, int64_t, float*) { return false; }, sink));
    EXPECT_FALSE(dsp::spectral::Repair(s, reader, [](int, int64_t, int64_t, const float*) { return false; }));
    dsp::ScanControl cancelled;
    cancelled.isCancelled = [] { return true; };
    EXPECT_FALSE(dsp::spectral::Repair(s, reader, sink, cancelled));
    // With the lowest frequencies left out this is no longer a full-band repair, so cancelling is
    // checked for that case as well.
    s.lowHz = 100.0;
    EXPECT_FALSE(dsp::spectral::Repair(s, reader, sink, cancelled));
    // An empty range succeeds even though a band is still set, just as an empty render does.
    s.length = 0;
    EXPECT_TRUE(dsp::spectral::Repair(s, reader, sink));
}

} // namespace
