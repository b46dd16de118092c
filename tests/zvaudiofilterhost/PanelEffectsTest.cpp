// The built-in effects the sound panel drives, each on generated signals at two rates and in mono,
// stereo and 5.1.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "DetectorPeak.h"
#include "FfmpegMeter.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "zvaudiodsp/StatData.h"
#include "zvaudiodsp/Stats.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"

namespace {

using namespace zvaudiofilterhost;
namespace fx = zvaudiofilters;
using Channels = std::vector<std::vector<float>>;
using Settings = std::vector<std::pair<std::string, double>>;

const int kRates[] = {44100, 96000};
const int kLayouts[] = {1, 2, 6};

boost::intrusive_ptr<AudioFilter> Make(const zvcore::UTF16String& id, const Settings& settings = {})
{
    boost::intrusive_ptr<AudioFilter> effect = utility::CreateAudioFilter(id);
    EXPECT_TRUE(effect) << zvcore::UTF16to8(id);
    if (effect)
        for (const auto& [name, value] : settings)
            EXPECT_TRUE(effect->SetParameter(name, value)) << name;
    return effect;
}

/// A sine of RMS level `db` (dB of full scale) at `hz` in every channel.
Channels Sine(int channels, int rate, double seconds, double hz, double db)
{
    const double amplitude = std::pow(10.0, db / 20.0) * std::sqrt(2.0);
    Channels x(size_t(channels), std::vector<float>(size_t(seconds * rate)));
    for (auto& c : x)
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return x;
}

/// Tones and a little noise, different per channel.
Channels Program(int channels, int rate, size_t length)
{
    Channels x(size_t(channels), std::vector<float>(length, 0.0f));
    uint32_t seed = 12345;
    for (size_t c = 0; c < x.size(); ++c)
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.05;
            x[c][i] = float(0.4 * std::sin(2.0 * std::numbers::pi * (220.0 * (c + 1)) * i / rate) +
                            0.2 * std::sin(2.0 * std::numbers::pi * 6500.0 * i / rate) * ((i / 2000) % 2) + noise);
        }
    return x;
}

/// Prepared at `rate` and run over the whole signal in blocks of `block` samples.
Channels Process(AudioFilter& effect, int rate, Channels x, size_t block = 0)
{
    EXPECT_TRUE(effect.PrepareRealTime(rate, int(x.size())));
    const size_t length = x.empty() ? 0 : x[0].size();
    if (block == 0)
        block = std::max<size_t>(length, 1);
    for (size_t at = 0; at < length; at += block) {
        std::vector<float*> p;
        for (auto& c : x)
            p.push_back(c.data() + at);
        EXPECT_TRUE(effect.ProcessRealTime(p.data(), int64_t(std::min(block, length - at))));
    }
    return x;
}

/// RMS level in dB of samples [from, to) of a channel.
double Level(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return 10.0 * std::log10(std::max(sum / double(to - from), 1e-30));
}

double LastSecondLevel(const std::vector<float>& x, int rate) { return Level(x, x.size() - size_t(rate), x.size()); }

struct Active {
    const char16_t* id;
    Settings settings;
};

// Each effect set so that it changes the audio.
const Active kActive[] = {
    {u"hv.Dynamics", {{"threshold", -30}, {"ratio", 4}, {"expanderThreshold", -50}, {"expanderRatio", 2}, {"makeup", 3}}},
    {u"hv.HardLimiter", {{"ceiling", -6}, {"inputGain", 6}}},
    {u"hv.HighPass", {{"cutoff", 300}, {"slope", 1}}},
    {u"hv.HumNotch", {{"frequency", 60}, {"harmonics", 8}, {"q", 5}}},
    {u"hv.DeEsser", {{"threshold", -40}, {"bandOnly", 1}}},
    {u"hv.VocalEnhancer", {{"amount", 100}}},
    {u"hv.NoiseGate", {{"threshold", -12}, {"reduction", 30}}},
    {u"hv.StereoWidth", {{"width", 170}}},
    {u"hv.Reverb", {{"roomSize", 80}, {"wet", 50}, {"preDelay", 5}}},
};

TEST(PanelEffects, AnySplitIntoBlocksAndAResetGiveTheSameOutput)
{
    for (const Active& a : kActive)
        for (int rate : kRates)
            for (int channels : kLayouts) {
                const std::string what = zvcore::UTF16to8(a.id) + " " + std::to_string(rate) + " " + std::to_string(channels);
                boost::intrusive_ptr<AudioFilter> effect = Make(a.id, a.settings);
                const Channels in = Program(channels, rate, 9000);
                const Channels whole = Process(*effect, rate, in);
                if (a.id != std::u16string(u"hv.StereoWidth") || channels > 1)
                    EXPECT_NE(whole, in) << what;
                for (size_t block : {size_t(1), size_t(7), size_t(4096)})
                    EXPECT_EQ(Process(*effect, rate, in, block), whole) << what << " blocks of " << block;
                // After a reset the effect starts again as prepared.
                std::vector<float*> p;
                Channels again = in;
                for (auto& c : again)
                    p.push_back(c.data());
                effect->ResetRealTime();
                ASSERT_TRUE(effect->ProcessRealTime(p.data(), int64_t(again[0].size())));
                EXPECT_EQ(again, whole) << what << " after a reset";
                // Silence stays silence (the limiter's delayed silence too).
                for (const auto& c : Process(*effect, rate, Channels(size_t(channels), std::vector<float>(4000, 0.0f))))
                    for (float v : c)
                        ASSERT_EQ(v, 0.0f) << what;
            }
}

TEST(PanelEffects, PresetsKeepEveryParameterAndBadValuesClamp)
{
    for (const Active& a : kActive) {
        boost::intrusive_ptr<AudioFilter> effect = Make(a.id, a.settings);
        zvcore::proplist::PropList presets;
        PresetList list(presets);
        boost::intrusive_ptr<PresetData> preset = list.AppendPreset(u"Mine");
        ASSERT_TRUE(preset);
        effect->SaveSettings(*preset);
        boost::intrusive_ptr<AudioFilter> fresh = Make(a.id);
        fresh->LoadSettings(*preset);
        for (int i = 0; i < effect->GetParameterCount(); ++i)
            EXPECT_EQ(fresh->GetParameter(i), effect->GetParameter(i)) << zvcore::UTF16to8(a.id) << " " << i;
        const AudioFilterParameter& first = effect->GetDescriptor().GetParameters()[0];
        effect->SetParameter(first.name, NAN);
        EXPECT_EQ(effect->GetParameter(0), float(first.defaultValue));
        effect->SetParameter(first.name, INFINITY);
        EXPECT_EQ(effect->GetParameter(0), float(first.maximum));
    }
}

TEST(Dynamics, CompressesExpandsAndAtRatioOneLeavesTheAudio)
{
    for (int rate : kRates)
        for (int channels : kLayouts) {
            // 20 dB over a threshold of -30 at 4:1 comes out 15 dB lower.
            boost::intrusive_ptr<AudioFilter> compressor = Make(fx::kDynamicsID, {{"threshold", -30}, {"ratio", 4}});
            const Channels loud = Sine(channels, rate, 2.0, 1000.0, -10.0);
            const Channels out = Process(*compressor, rate, loud);
            for (const auto& c : out)
                EXPECT_NEAR(LastSecondLevel(c, rate), -25.0, 0.5) << rate << " " << channels;
            // 10 dB under an expander threshold of -40 at 2:1 falls another 10 dB.
            boost::intrusive_ptr<AudioFilter> expander =
                Make(fx::kDynamicsID, {{"ratio", 1}, {"expanderThreshold", -40}, {"expanderRatio", 2}});
            for (const auto& c : Process(*expander, rate, Sine(channels, rate, 2.0, 1000.0, -50.0)))
                EXPECT_NEAR(LastSecondLevel(c, rate), -60.0, 0.5) << rate << " " << channels;
            boost::intrusive_ptr<AudioFilter> identity = Make(fx::kDynamicsID, {{"ratio", 1}, {"threshold", -60}});
            const Channels program = Program(channels, rate, 5000);
            EXPECT_EQ(Process(*identity, rate, program), program);
        }
}

TEST(HardLimiter, NeverPassesTheCeilingAndIsOtherwiseADelay)
{
    for (int rate : kRates)
        for (int channels : kLayouts) {
            Channels noise(size_t(channels), std::vector<float>(size_t(rate / 2), 0.0f));
            uint32_t seed = 7;
            for (auto& c : noise)
                for (float& v : c) {
                    seed = seed * 1664525u + 1013904223u;
                    v = float(double(seed >> 8) / double(1 << 23) - 1.0); // full scale
                }
            boost::intrusive_ptr<AudioFilter> limiter = Make(fx::kHardLimiterID, {{"ceiling", -1}, {"inputGain", 12}});
            const float ceiling = float(std::pow(10.0, -1.0 / 20.0));
            for (const auto& c : Process(*limiter, rate, noise))
                for (float v : c)
                    ASSERT_LE(std::fabs(v), ceiling) << rate << " " << channels;

            boost::intrusive_ptr<AudioFilter> plain = Make(fx::kHardLimiterID, {{"ceiling", 0}, {"inputGain", 0}});
            const Channels out = Process(*plain, rate, noise);
            const size_t delay = size_t(plain->GetInitialDelay());
            EXPECT_EQ(delay, size_t(std::lround(12.0 * rate / 1000.0)));
            for (size_t c = 0; c < out.size(); ++c)
                for (size_t i = 0; i < out[c].size(); ++i)
                    ASSERT_EQ(out[c][i], i < delay ? 0.0f : noise[c][i - delay]) << c << " " << i;

            // Rendered offline, the delay is taken out again.
            const int64_t length = int64_t(noise[0].size());
            auto process = plain->CreateOfflineProcess(
                {rate, channels, length}, [&](int64_t at, float* const* to, int64_t n) {
                    for (size_t c = 0; c < noise.size(); ++c)
                        std::copy(noise[c].begin() + at, noise[c].begin() + at + n, to[c]);
                    return n;
                });
            ASSERT_TRUE(process);
            Channels rendered(size_t(channels), std::vector<float>(size_t(length), 0.0f));
            std::vector<float*> p;
            for (auto& c : rendered)
                p.push_back(c.data());
            ASSERT_EQ(process->Render(p.data(), length), length);
            EXPECT_EQ(rendered, noise);
        }
}

/// The true peak the statistics' meter reads of a channel, dBTP.
double TruePeakDb(const std::vector<float>& c, int rate)
{
    dsp::Stats stats;
    stats.SetSampleRate(rate);
    stats.SetMaxBlockSize(int(c.size()));
    stats.Initialize();
    EXPECT_EQ(stats.Process(c.data(), int(c.size())), 0);
    dsp::StatData d;
    stats.GetData(&d);
    stats.Deinitialize();
    return d.ituTruePeak;
}

// With its true-peak ceiling on, no peak between the samples of what it lets through passes the
// ceiling either, as the statistics' meter reads it: on full-scale noise raised 12 dB, and on tones
// near the top of the band where the peaks between samples are highest. That it is not lowered
// further is read by the detector, which (unlike a BS.1770 meter) reads the top of the band whole.
TEST(HardLimiter, ATruePeakCeilingHoldsBetweenTheSamplesToo)
{
    for (int rate : kRates) {
        Channels noise(2, std::vector<float>(size_t(rate), 0.0f));
        uint32_t seed = 11;
        for (auto& c : noise)
            for (float& v : c) {
                seed = seed * 1664525u + 1013904223u;
                v = float(double(seed >> 8) / double(1 << 23) - 1.0);
            }
        Channels tones = Sine(2, rate, 1.0, 0.43 * rate, 0.0);
        // Silence after each, so that what the delay holds comes out and the output ends as the
        // input does (cut off in the middle it would ring between its last samples).
        for (Channels* input : {&noise, &tones})
            for (auto& c : *input)
                c.resize(c.size() + size_t(rate / 10), 0.0f);
        for (const Channels* input : std::vector<const Channels*>{&noise, &tones}) {
            boost::intrusive_ptr<AudioFilter> limiter = Make(
                fx::kHardLimiterID, {{"ceiling", -1}, {"inputGain", 12}, {"truePeak", 1}, {"truePeakOversample", 1}});
            for (const auto& c : Process(*limiter, rate, *input)) {
                EXPECT_LE(TruePeakDb(c, rate), -1.0) << rate << (input == &noise ? " noise" : " tones");
                EXPECT_GT(hvtest::DetectorPeakDb(c), -1.5) << "limited, not lowered further: " << rate;
            }
        }
    }
}

// Applied to a file (its delay taken out), audio loud from the file's very first sample stays under
// the true-peak ceiling by another meter too, whose resampler takes what lies before the start for
// a mirror of the first samples rather than for silence; and so by our own meter read that way.
TEST(HardLimiter, ATruePeakCeilingHoldsFromTheFirstSampleByAnotherMeter)
{
    if (!hvtest::HasFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    hvtest::TempDir folder;
    for (int rate : {44100, 48000})
        for (uint32_t burst = 1; burst <= 32; ++burst) {
            // A click: 30 samples of noise from sample 0, then silence.
            Channels click(2, std::vector<float>(size_t(rate / 10), 0.0f));
            uint32_t seed = burst;
            for (size_t i = 0; i < 30; ++i)
                for (auto& c : click) {
                    seed = seed * 1664525u + 1013904223u;
                    c[i] = float(0.2 * (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0));
                }
            boost::intrusive_ptr<AudioFilter> limiter = Make(
                fx::kHardLimiterID, {{"ceiling", -1}, {"inputGain", 15.7}, {"truePeak", 1}, {"truePeakOversample", 1}});
            const int64_t length = int64_t(click[0].size());
            auto process = limiter->CreateOfflineProcess({rate, 2, length}, [&](int64_t at, float* const* to, int64_t n) {
                for (size_t c = 0; c < click.size(); ++c)
                    std::copy(click[c].begin() + at, click[c].begin() + at + n, to[c]);
                return n;
            });
            ASSERT_TRUE(process);
            Channels out(2, std::vector<float>(size_t(length), 0.0f));
            std::vector<float*> p = {out[0].data(), out[1].data()};
            ASSERT_EQ(process->Render(p.data(), length), length);

            const std::string row = std::to_string(rate) + " click " + std::to_string(burst);
            for (const auto& c : out) {
                EXPECT_LE(TruePeakDb(c, rate), -1.0) << row;
                std::vector<float> mirrored(c.rbegin() + std::ptrdiff_t(c.size()) - 200, c.rend() - 1);
                mirrored.insert(mirrored.end(), c.begin(), c.end());
                EXPECT_LE(TruePeakDb(mirrored, rate), -1.0) << row << ", its start mirrored";
            }
            const std::string path = (folder / "click.wav").string();
            ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, rate, length,
                                                  [&](int64_t i, int c) { return out[size_t(c)][size_t(i)]; }));
            const hvtest::FfmpegReading read = hvtest::FfmpegEbur128(path);
            ASSERT_TRUE(read.read) << path;
            EXPECT_LE(read.truePeakDb, -1.0 + 1e-3) << row;
        }
}

// Over runs in which nothing comes near the ceiling the detector is skipped; what comes out is
// what it would have made. Quiet noise with loud bursts of a high tone at offsets that fall
// across the runs: any split into blocks (each skips other runs) gives the same output, the quiet
// start is the input gain delayed, sample for sample, and no burst passes the ceiling.
TEST(HardLimiter, SkippingTheDetectorOverQuietRunsChangesNoSample)
{
    const int rate = 48000;
    for (const bool truePeak : {false, true})
        for (const bool linked : {true, false})
            for (int channels : kLayouts) {
                const std::string what = std::string(truePeak ? "true peak" : "sample peak") +
                                         (linked ? " linked " : " unlinked ") + std::to_string(channels);
                Channels in(size_t(channels), std::vector<float>(size_t(rate), 0.0f));
                uint32_t seed = 3;
                for (size_t c = 0; c < in.size(); ++c)
                    for (size_t i = 0; i < in[c].size(); ++i) {
                        seed = seed * 1664525u + 1013904223u;
                        in[c][i] = float(0.05 * (double(seed >> 8) / double(1u << 23) - 1.0));
                    }
                // Bursts in some channels only, of several lengths, the last one shortly before the end.
                for (size_t burst = 0; burst < 9; ++burst) {
                    const size_t at = 5000 + burst * 4321, length = 40 + burst * 37;
                    for (size_t c = burst % in.size(); c < in.size(); c += 2)
                        for (size_t i = at; i < at + length; ++i)
                            in[c][i] = float(0.9 * std::sin(2.0 * std::numbers::pi * 0.43 * double(i)));
                }
                // Short bursts a quarter of the rate, whose samples stay under the ceiling and
                // whose peaks between them do not, ending just before where runs of the detector's
                // skip may start: the points of their last samples are only made from samples after.
                for (size_t burst = 0; burst < 6; ++burst) {
                    const size_t end = 1024 * (41 + burst) - 2 * burst, length = 4 + 2 * burst;
                    for (auto& c : in)
                        for (size_t i = end - length; i < end; ++i)
                            c[i] = float(0.566 * std::sin(std::numbers::pi * (0.5 * double(i) + 0.25)));
                }
                Settings settings = {{"ceiling", -1}, {"inputGain", 6}, {"link", linked ? 1.0 : 0.0}};
                if (truePeak)
                    settings.insert(settings.end(), {{"truePeak", 1}, {"truePeakOversample", 1}});
                boost::intrusive_ptr<AudioFilter> limiter = Make(fx::kHardLimiterID, settings);
                const Channels whole = Process(*limiter, rate, in);
                for (size_t block : {size_t(1), size_t(7), size_t(1000), size_t(4096)})
                    ASSERT_EQ(Process(*limiter, rate, in, block), whole) << what << ", blocks of " << block;
                const size_t delay = size_t(limiter->GetInitialDelay());
                const double gain = std::pow(10.0, 6.0 / 20.0), ceiling = std::pow(10.0, -1.0 / 20.0);
                for (size_t c = 0; c < whole.size(); ++c) {
                    for (size_t i = delay; i < 4000; ++i)
                        ASSERT_EQ(whole[c][i], float(double(in[c][i - delay]) * gain)) << what << " " << c << " " << i;
                    for (float v : whole[c])
                        ASSERT_LE(std::fabs(v), float(ceiling)) << what;
                    if (truePeak)
                        EXPECT_LE(TruePeakDb(whole[c], rate), -1.0) << what << " " << c;
                }
            }
}

TEST(HardLimiter, ReportsTheDelayItWillHaveBeforeItIsPrepared)
{
    // A host compensates before it prepares: the latency asked for a rate is the delay the
    // effect then has, whatever its look-ahead and true-peak settings.
    const Settings settings[] = {{}, {{"lookAhead", 5}}, {{"lookAhead", 20}}, {{"truePeak", 1}, {"truePeakOversample", 1}}};
    for (const Settings& s : settings)
        for (int rate : {8000, 44100, 48000, 96000}) {
            boost::intrusive_ptr<AudioFilter> limiter = Make(fx::kHardLimiterID, s);
            const int latency = limiter->GetLatency(rate);
            ASSERT_TRUE(limiter->PrepareRealTime(rate, 2));
            EXPECT_EQ(latency, limiter->GetInitialDelay()) << rate;
            EXPECT_GT(latency, 0);
        }
    EXPECT_EQ(Make(fx::kHardLimiterID)->GetLatency(48000), 576) << "12 ms";
    EXPECT_EQ(Make(fx::kHardLimiterID)->GetLatency(0), 0) << "no rate, nothing to report";
    EXPECT_EQ(Make(fx::kDynamicsID)->GetLatency(48000), 0) << "an effect without delay";
}

TEST(HardLimiter, APeakFallingForLongerThanTheLookAheadIsLoweredNotCut)
{
    // Every sample over the ceiling and each lower than the one before, for far longer than the
    // look-ahead: the gain each sample gets is the lowest its window needs, so the output stays
    // just under the ceiling instead of being cut flat at it.
    for (int rate : kRates) {
        Channels ramp(1, std::vector<float>(size_t(rate / 2)));
        for (size_t i = 0; i < ramp[0].size(); ++i)
            ramp[0][i] = float(2.0 - double(i) / rate);
        boost::intrusive_ptr<AudioFilter> limiter = Make(fx::kHardLimiterID, {{"ceiling", 0}, {"inputGain", 0}});
        const Channels out = Process(*limiter, rate, ramp);
        const size_t delay = size_t(limiter->GetInitialDelay());
        // The first sample out is the loudest: it is brought to the ceiling exactly.
        EXPECT_FLOAT_EQ(out[0][delay], 1.0f);
        for (size_t i = delay + 1; i < out[0].size(); ++i)
            ASSERT_LT(out[0][i], 1.0f) << rate << " " << i;
    }
}

TEST(HighPassAndHum, LowerWhatTheyAimAtAndKeepTheRest)
{
    struct Case {
        const char16_t* id;
        Settings settings;
        double hz;
        double atMost;  ///< the change in dB must be at most this (a cut: negative)
        double atLeast; ///< and at least this
    };
    const Case cases[] = {
        {u"hv.HighPass", {{"cutoff", 80}, {"slope", 0}}, 20.0, -20.0, -200.0},
        {u"hv.HighPass", {{"cutoff", 80}, {"slope", 1}}, 20.0, -40.0, -200.0},
        {u"hv.HighPass", {{"cutoff", 80}, {"slope", 0}}, 1000.0, 0.1, -0.1},
        {u"hv.HighPass", {{"cutoff", 80}, {"slope", 1}}, 1000.0, 0.1, -0.1},
        {u"hv.HumNotch", {{"frequency", 50}, {"harmonics", 4}}, 50.0, -30.0, -300.0},
        {u"hv.HumNotch", {{"frequency", 50}, {"harmonics", 4}}, 100.0, -30.0, -300.0},
        {u"hv.HumNotch", {{"frequency", 50}, {"harmonics", 4}}, 150.0, -30.0, -300.0},
        {u"hv.HumNotch", {{"frequency", 50}, {"harmonics", 4}}, 75.0, 1.0, -1.0},
    };
    for (const Case& k : cases)
        for (int rate : kRates)
            for (int channels : kLayouts) {
                boost::intrusive_ptr<AudioFilter> effect = Make(k.id, k.settings);
                for (const auto& c : Process(*effect, rate, Sine(channels, rate, 3.0, k.hz, -10.0))) {
                    const double change = LastSecondLevel(c, rate) + 10.0;
                    EXPECT_LE(change, k.atMost) << zvcore::UTF16to8(k.id) << " " << k.hz << " Hz at " << rate;
                    EXPECT_GE(change, k.atLeast) << zvcore::UTF16to8(k.id) << " " << k.hz << " Hz at " << rate;
                }
            }
}

TEST(DeEsser, LowersSibilanceAndLeavesTheVoice)
{
    for (int rate : kRates)
        for (int channels : kLayouts)
            for (double bandOnly : {0.0, 1.0}) {
                boost::intrusive_ptr<AudioFilter> deesser =
                    Make(fx::kDeEsserID, {{"threshold", -30}, {"ratio", 4}, {"split", 5000}, {"bandOnly", bandOnly}});
                for (const auto& c : Process(*deesser, rate, Sine(channels, rate, 0.5, 7000.0, -10.0)))
                    EXPECT_LT(Level(c, c.size() / 2, c.size()), -13.0) << rate << " band only " << bandOnly;
                for (const auto& c : Process(*deesser, rate, Sine(channels, rate, 0.5, 500.0, -10.0)))
                    EXPECT_NEAR(Level(c, c.size() / 2, c.size()), -10.0, 0.2) << rate;
            }
}

TEST(StereoWidth, NarrowsWidensAndLeavesOneChannelAlone)
{
    for (int rate : kRates) {
        const Channels stereo = Program(2, rate, 3000);
        boost::intrusive_ptr<AudioFilter> mono = Make(fx::kStereoWidthID, {{"width", 0}});
        const Channels narrow = Process(*mono, rate, stereo);
        for (size_t i = 0; i < narrow[0].size(); ++i) {
            ASSERT_EQ(narrow[0][i], narrow[1][i]);
            ASSERT_NEAR(narrow[0][i], (stereo[0][i] + stereo[1][i]) / 2.0f, 1e-6f);
        }
        EXPECT_EQ(Process(*Make(fx::kStereoWidthID, {{"width", 100}}), rate, stereo), stereo);
        const Channels one = Program(1, rate, 3000);
        EXPECT_EQ(Process(*Make(fx::kStereoWidthID, {{"width", 40}}), rate, one), one);
        const Channels surround = Program(6, rate, 3000);
        const Channels wide = Process(*Make(fx::kStereoWidthID, {{"width", 200}}), rate, surround);
        EXPECT_NE(wide[0], surround[0]);
        EXPECT_NE(wide[1], surround[1]);
        for (size_t c = 2; c < 6; ++c)
            EXPECT_EQ(wide[c], surround[c]) << c;
    }
}

TEST(Reverb, DryIsTheIdentityAndAnImpulseDecays)
{
    for (int rate : kRates)
        for (int channels : kLayouts) {
            const Channels program = Program(channels, rate, 4000);
            EXPECT_EQ(Process(*Make(fx::kReverbID, {{"dry", 100}, {"wet", 0}}), rate, program), program);

            Channels impulse(size_t(channels), std::vector<float>(size_t(rate) * 2, 0.0f));
            for (auto& c : impulse)
                c[0] = 1.0f;
            boost::intrusive_ptr<AudioFilter> reverb = Make(fx::kReverbID, {{"dry", 0}, {"wet", 100}, {"roomSize", 70}});
            const Channels tail = Process(*reverb, rate, impulse);
            EXPECT_EQ(Process(*reverb, rate, impulse), tail) << "a second run starts from silence";
            for (const auto& c : tail) {
                const size_t tenth = size_t(rate) / 10;
                double previous = Level(c, tenth, 2 * tenth);
                EXPECT_GT(previous, -80.0);
                for (size_t w = 2; w < 15; w += 3) {
                    const double now = Level(c, w * tenth, (w + 1) * tenth);
                    EXPECT_LT(now, previous) << rate << " window " << w;
                    previous = now;
                }
            }
        }
}

TEST(NoiseGateAndVocalEnhancer, GateLowersQuietPassagesAndNoAmountChangesNothing)
{
    for (int rate : kRates)
        for (int channels : kLayouts) {
            boost::intrusive_ptr<AudioFilter> gate =
                Make(fx::kNoiseGateID, {{"threshold", -40}, {"reduction", 20}, {"release", 20}});
            for (const auto& c : Process(*gate, rate, Sine(channels, rate, 1.0, 440.0, -50.0)))
                EXPECT_NEAR(Level(c, c.size() / 2, c.size()), -70.0, 0.5);
            for (const auto& c : Process(*gate, rate, Sine(channels, rate, 1.0, 440.0, -20.0)))
                EXPECT_NEAR(Level(c, c.size() / 2, c.size()), -20.0, 0.1);
            const Channels program = Program(channels, rate, 3000);
            EXPECT_EQ(Process(*Make(fx::kVocalEnhancerID, {{"amount", 0}}), rate, program), program);
            const Channels presence = Process(*Make(fx::kVocalEnhancerID, {{"amount", 100}}), rate,
                                          Sine(channels, rate, 1.0, 3000.0, -20.0));
            EXPECT_NEAR(Level(presence[0], size_t(rate) / 2, size_t(rate)), -14.0, 0.5);
        }
}

} // namespace
