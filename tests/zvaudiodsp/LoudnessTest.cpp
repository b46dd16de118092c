#include <gtest/gtest.h>
#include <ebur128.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "FfmpegMeter.h"
#include "Signals.h"
#include "TempFolders.h"
#include "zvaudiodsp/StatisticsScan.h"
#include "zvaudiodsp/Stats.h"
#include "zvcore/threads/ThreadPool.h"

namespace {

using Channels = std::vector<std::vector<float>>;

dsp::SampleReader ReaderOf(const Channels& channels)
{
    return [&channels](int channel, int64_t position, int64_t count, float* out) {
        std::memcpy(out, channels[size_t(channel)].data() + position, sizeof(float) * size_t(count));
        return true;
    };
}

dsp::StatisticsScanResult Scan(const Channels& channels, int rate, const dsp::ParallelFor& parallelFor = {})
{
    dsp::StatisticsScanSettings settings;
    settings.sampleRate = rate;
    dsp::ScanControl control;
    control.parallelFor = parallelFor;
    dsp::StatisticsScanResult result;
    EXPECT_TRUE(dsp::ScanStatistics(settings, int(channels.size()), int64_t(channels[0].size()), ReaderOf(channels),
                                    control, result));
    return result;
}

struct Reference {
    double integrated = 0.0;
    std::vector<double> truePeakDb;
};

// The reference library over the same samples, with its default channel map.
Reference Libebur128(const Channels& channels, int rate)
{
    const size_t count = channels[0].size();
    ebur128_state* state = ebur128_init(unsigned(channels.size()), unsigned(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frames(channels.size() * 4096);
    for (size_t at = 0; at < count; at += 4096) {
        const size_t n = std::min<size_t>(4096, count - at);
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < channels.size(); ++c)
                frames[i * channels.size() + c] = channels[c][at + i];
        ebur128_add_frames_float(state, frames.data(), n);
    }
    Reference r;
    ebur128_loudness_global(state, &r.integrated);
    for (unsigned c = 0; c < channels.size(); ++c) {
        double peak = 0.0;
        ebur128_true_peak(state, c, &peak);
        r.truePeakDb.push_back(peak > 0.0 ? 20.0 * std::log10(peak) : dsp::kSilenceDb);
    }
    ebur128_destroy(&state);
    return r;
}

struct Material {
    const char* name;
    int rate;
    Channels channels;
};

std::vector<Material> Materials()
{
    std::vector<Material> m;
    {
        Channels stereo = {dsptest::Gaussian(48000 * 12, 0.1, 1u), dsptest::Gaussian(48000 * 12, 0.05, 2u)};
        m.push_back({"stereo noise", 48000, std::move(stereo)});
    }
    {
        Channels surround;
        const double levels[] = {0.1, 0.1, 0.08, 0.2, 0.03, 0.05}; // a loud LFE that must not count
        for (unsigned c = 0; c < 6; ++c)
            surround.push_back(dsptest::Gaussian(44100 * 9, levels[c], 10u + c));
        m.push_back({"5.1 noise", 44100, std::move(surround)});
    }
    {
        // Tones with gaps of silence, and a quiet stretch the relative gate leaves out.
        const int rate = 48000;
        Channels tones = {dsptest::Sine(rate * 14, 1000.0, rate, 0.3), dsptest::Sine(rate * 14, 3150.0, rate, 0.2, 1.0)};
        for (auto& ch : tones) {
            for (int s = 2; s < 14; s += 4)
                dsptest::Silence(ch, int64_t(s) * rate, int64_t(s + 1) * rate + rate / 3);
            for (size_t i = size_t(11) * rate; i < ch.size(); ++i)
                ch[i] *= 0.003f;
        }
        m.push_back({"tones and gaps", rate, std::move(tones)});
    }
    return m;
}

TEST(Loudness, MatchesTheReferenceLibraryOnNoiseTonesAndGaps)
{
    for (const Material& material : Materials()) {
        SCOPED_TRACE(material.name);
        const dsp::StatisticsScanResult ours = Scan(material.channels, material.rate);
        const Reference ref = Libebur128(material.channels, material.rate);
        EXPECT_NEAR(ours.loudness, ref.integrated, 0.01);
        ASSERT_EQ(ours.channels.size(), material.channels.size());
        for (size_t c = 0; c < material.channels.size(); ++c) {
            // Never below the reference library's: its interpolator rolls off further below half
            // the rate, so it reads lower where the audio reaches up there (full-band noise).
            EXPECT_GE(ours.channels[c].ituTruePeak, ref.truePeakDb[c] - 0.05) << "channel " << c;
            // Each channel's own gated loudness is that channel measured alone.
            const Reference alone = Libebur128({material.channels[c]}, material.rate);
            EXPECT_NEAR(ours.channels[c].perceivedLoudness, alone.integrated, 0.01) << "channel " << c;
            EXPECT_GE(ours.channels[c].ituTruePeak, ours.channels[c].peakAmplitude - 1e-6);
        }
    }
}

TEST(Loudness, UngatedLoudnessOfAFullScaleSine)
{
    // A 997 Hz full-scale sine: K-weighting lifts it by about 0.69 dB, so it reads -3.01 LUFS.
    const Channels mono = {dsptest::Sine(48000 * 5, 997.0, 48000, 1.0)};
    const dsp::StatisticsScanResult r = Scan(mono, 48000);
    EXPECT_NEAR(r.channels[0].loudness, -3.01, 0.05);
    EXPECT_NEAR(r.channels[0].perceivedLoudness, -3.01, 0.05);
    EXPECT_NEAR(r.loudness, -3.01, 0.05);
}

// A quarter-rate sine at 45 degrees: each crest lies halfway between two samples, on the middle
// one of the points between them.
Channels QuarterRateSineAt45Degrees(double amplitude)
{
    // Short fades keep the ringing of a full-scale onset out of the reading.
    Channels mono = {dsptest::Sine(48000 * 2, 12000.0, 48000, amplitude, std::numbers::pi / 4)};
    for (int i = 0; i < 480; ++i) {
        mono[0][size_t(i)] *= float(i) / 480.0f;
        mono[0][mono[0].size() - 1 - size_t(i)] *= float(i) / 480.0f;
    }
    return mono;
}

TEST(TruePeak, QuarterRateSineAt45DegreesPeaksBetweenItsSamples)
{
    // Samples of +-0.7071 under a full-scale crest; samples at full scale under a crest 3 dB over.
    const struct {
        double amplitude, sampleDb, truePeakDb;
    } cases[] = {{1.0, -3.01, 0.0}, {std::numbers::sqrt2, 0.0, 3.01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amplitude);
        const dsp::StatisticsScanResult r = Scan(QuarterRateSineAt45Degrees(c.amplitude), 48000);
        EXPECT_NEAR(r.channels[0].peakAmplitude, c.sampleDb, 0.01);
        EXPECT_NEAR(r.channels[0].ituTruePeak, c.truePeakDb, 0.02);
    }
}

TEST(StatisticsScan, PiecesOnAPoolGiveTheResultOfOneThread)
{
    zvcore::threads::ThreadPool pool(4, "scan-test");
    Channels channels = {dsptest::Noise(48000 * 65, 0.1, 3u), dsptest::Sine(48000 * 65, 440.0, 48000, 0.5)};
    channels[1][48000 * 31 + 7] = 0.99f;
    const dsp::StatisticsScanResult serial = Scan(channels, 48000);
    const dsp::StatisticsScanResult parallel = Scan(channels, 48000, dsp::MakeParallelFor(pool));
    EXPECT_EQ(serial.loudness, parallel.loudness);
    for (size_t c = 0; c < channels.size(); ++c) {
        EXPECT_EQ(serial.channels[c].peakAmplitudePosition, parallel.channels[c].peakAmplitudePosition);
        EXPECT_EQ(serial.channels[c].ituTruePeak, parallel.channels[c].ituTruePeak);
        EXPECT_EQ(serial.channels[c].totalRMSAmplitude, parallel.channels[c].totalRMSAmplitude);
        EXPECT_EQ(serial.channels[c].perceivedLoudness, parallel.channels[c].perceivedLoudness);
    }
    EXPECT_EQ(parallel.channels[1].peakAmplitudePosition, 48000 * 31 + 7);
    // And the pieces agree with one engine over the whole of each channel.
    dsp::Stats whole;
    whole.SetRMSHasSquareWaveAsReference(true);
    whole.SetAccountForDC(true);
    whole.Initialize();
    whole.Process(channels[0].data(), int(channels[0].size()));
    dsp::StatData one;
    whole.GetData(&one);
    EXPECT_NEAR(one.perceivedLoudness, parallel.channels[0].perceivedLoudness, 1e-6);
    EXPECT_NEAR(one.ituTruePeak, parallel.channels[0].ituTruePeak, 1e-5);
}

TEST(StatisticsScan, StopsOnACancelOrAFailedRead)
{
    const Channels channels = {dsptest::Noise(48000 * 40, 0.1, 4u)};
    dsp::StatisticsScanSettings settings;
    dsp::StatisticsScanResult result;

    dsp::ScanControl cancelled;
    std::atomic<int> polls{0};
    cancelled.isCancelled = [&] { return ++polls > 3; };
    EXPECT_FALSE(dsp::ScanStatistics(settings, 1, int64_t(channels[0].size()), ReaderOf(channels), cancelled, result));
    EXPECT_TRUE(result.channels.empty());

    auto failing = [](int, int64_t position, int64_t, float*) { return position < 48000 * 20; };
    EXPECT_FALSE(dsp::ScanStatistics(settings, 1, int64_t(channels[0].size()), failing, {}, result));

    EXPECT_FALSE(dsp::ScanStatistics(settings, 0, 100, ReaderOf(channels), {}, result));
    settings.loudnessWeights = {1.0, 1.0};
    EXPECT_FALSE(dsp::ScanStatistics(settings, 1, 100, ReaderOf(channels), {}, result));

    dsp::ScanControl watched;
    std::vector<double> seen;
    watched.progress = [&](double p) { seen.push_back(p); };
    settings.loudnessWeights.clear();
    EXPECT_TRUE(dsp::ScanStatistics(settings, 1, int64_t(channels[0].size()), ReaderOf(channels), watched, result));
    ASSERT_FALSE(seen.empty());
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// A mono 32-bit float WAV file of the samples, for ffmpeg to read.
bool WriteFloatWav(const std::string& path, const std::vector<float>& x, int rate)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    const auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t bytes = uint32_t(x.size() * sizeof(float));
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3); // IEEE float
    u16(1);
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 4);
    u16(4);
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    const bool written = std::fwrite(x.data(), sizeof(float), x.size(), f) == x.size();
    return std::fclose(f) == 0 && written;
}

// Two other meters agree: ffmpeg's, which interpolates with its resampler, and the reference
// library read the true peak of tones, of an inter-sample peak 3 dB over full scale and of
// music-like tones and noise as ours does. Full-band noise is where the meters part, each filter reading the top of the band its own
// way: there ours lies between ffmpeg's and the reference library's.
TEST(TruePeak, AgreesWithAnotherMeter)
{
    if (!hvtest::HasFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    hvtest::TempDir folder;
    const auto faded = [](std::vector<float> x) {
        for (size_t i = 0; i < 480; ++i) {
            x[i] *= float(i) / 480.0f;
            x[x.size() - 1 - i] *= float(i) / 480.0f;
        }
        return x;
    };
    std::vector<float> tonesAndNoise = dsptest::Sine(48000 * 10, 220.0, 48000, 0.45);
    {
        const std::vector<float> high = dsptest::Sine(48000 * 10, 3520.0, 48000, 0.13);
        const std::vector<float> noise = dsptest::Noise(48000 * 10, 0.017, 7u);
        for (size_t i = 0; i < tonesAndNoise.size(); ++i)
            tonesAndNoise[i] += high[i] + noise[i];
    }
    // How near each meter reads, or 0 where it is not asked: the reference library's ripple reads
    // a 15 kHz tone a tenth of a dB over its peak; on full-band noise ours lies between the two.
    const struct {
        const char* name;
        int rate;
        std::vector<float> samples;
        double nearFfmpeg, nearReference;
    } cases[] = {
        {"quarter-rate sine at 45 degrees, samples at full scale", 48000,
         QuarterRateSineAt45Degrees(std::numbers::sqrt2)[0], 0.02, 0.05},
        {"997 Hz", 48000, faded(dsptest::Sine(48000 * 3, 997.0, 48000, 0.5)), 0.02, 0.02},
        {"15 kHz at 44.1 kHz", 44100, faded(dsptest::Sine(44100 * 3, 15000.0, 44100, 0.5, 1.0)), 0.05, 0.0},
        {"tones and noise", 48000, tonesAndNoise, 0.05, 0.05},
        {"full-band noise", 48000, dsptest::Noise(48000 * 10, 0.2, 8u), 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / "signal.wav").string();
        ASSERT_TRUE(WriteFloatWav(path, c.samples, c.rate));
        const hvtest::FfmpegReading other = hvtest::FfmpegEbur128(path);
        ASSERT_TRUE(other.read);
        const dsp::StatisticsScanResult ours = Scan({c.samples}, c.rate);
        const double reading = ours.channels[0].ituTruePeak;
        const double reference = Libebur128({c.samples}, c.rate).truePeakDb[0];
        if (c.nearFfmpeg > 0.0) {
            EXPECT_NEAR(reading, other.truePeakDb, c.nearFfmpeg) << "ffmpeg";
        }
        if (c.nearReference > 0.0) {
            EXPECT_NEAR(reading, reference, c.nearReference) << "the reference library";
        }
        if (c.nearFfmpeg > 0.0 || c.nearReference > 0.0)
            continue;
        EXPECT_LT(reading, other.truePeakDb);
        EXPECT_GT(reading, reference);
    }
}

} // namespace
