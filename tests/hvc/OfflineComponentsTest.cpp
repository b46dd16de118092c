/*
 * Drives the offline components the way a host does: make a filter by its identifier, set
 * parameters, ask for an offline process over a source callback, then call Render until it gives
 * 0. SourceOf and RenderAll are the two ends of that path. The signal helpers and the measuring
 * helpers share kRate, so a tone made by one is read correctly by the other. Stretch output is
 * mostly judged by length, pitch, level, phase and timing. The noise tests fill an engine with a
 * made-up flat model instead of learning one, which lets them choose its channel count, rate and
 * level freely.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <fftw3.h>
#include <sched.h>

#include "hvc/components/ComponentIDs.h"
#include "hvc/components/Denoise.h"
#include "hvc/components/DynamicNoiseRemoval.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/NoiseGenerator.h"
#include "hvc/components/Stretch.h"
#include "hvc/components/ToneGenerator.h"
#include "hvc/components/denoise/CDenoise.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

using namespace hvc::components;
using zvaudiofilterhost::AudioFilter;
using zvaudiofilterhost::OfflineProcess;
using zvaudiofilterhost::OfflineSource;
using Channels = std::vector<std::vector<float>>;

constexpr int kRate = 48000;

// Phase is zero at sample 0. The alignment checks and TonePhase count from the same point, so
// output can be compared with a freshly made sine sample by sample.
std::vector<float> Sine(size_t length, double frequency, double amplitude)
{
    std::vector<float> x(length);
    for (size_t i = 0; i < length; ++i)
        x[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / kRate));
    return x;
}

std::vector<float> WhiteNoise(size_t length, double rms, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> d(0.0, rms);
    std::vector<float> x(length);
    for (auto& v : x)
        v = float(d(generator));
    return x;
}

// A source over `x` that counts what it was asked for.
OfflineSource SourceOf(const Channels& x, int64_t* reads = nullptr)
{
    // The lambda keeps a reference to `x`, so the channels must outlive every process that reads
    // from it. They must also be equally long, as only the first one's length is looked at. A read
    // near the end comes back short: position 900 of 1000 with a count of 200 gives 100. The
    // position must not lie past the end, or the count turns negative.
    return [&x, reads](int64_t position, float* const* channels, int64_t count) -> int64_t {
        if (reads)
            ++*reads;
        const int64_t n = std::min<int64_t>(count, int64_t(x[0].size()) - position);
        for (size_t c = 0; c < x.size(); ++c)
            std::copy(x[c].begin() + position, x[c].begin() + position + n, channels[c]);
        return n;
    };
}

Channels RenderAll(OfflineProcess& process, size_t channels, int64_t capacity)
{
    Channels out(channels);
    Channels chunk(channels, std::vector<float>(size_t(capacity)));
    std::vector<float*> p;
    for (auto& c : chunk)
        p.push_back(c.data());
    // A result of 0 is the normal end and a negative one a failure; both stop the loop, and only
    // the second is reported. Just the first n samples of the reused chunk are appended, since the
    // rest may be left over from the call before.
    for (;;) {
        const int64_t n = process.Render(p.data(), capacity);
        EXPECT_GE(n, 0);
        if (n <= 0)
            break;
        for (size_t c = 0; c < channels; ++c)
            out[c].insert(out[c].end(), chunk[c].begin(), chunk[c].begin() + n);
    }
    return out;
}

// Amplitude of the component at `frequency` (at kRate) over [begin, end).
double ToneAmplitude(const std::vector<float>& x, double frequency, size_t begin, size_t end)
{
    // Correlates the signal with a sine and a cosine, so the phase of the tone does not matter.
    // Over whole periods the sum for amplitude A is A times half the sample count, hence the
    // factor 2. For 500 Hz at 0.5 over 96 samples s is 24 and c is 0, which gives 2 * 24 / 96 =
    // 0.5.
    double s = 0, c = 0;
    for (size_t i = begin; i < end; ++i) {
        const double w = 2 * std::numbers::pi * frequency * double(i) / kRate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    return 2 * std::hypot(s, c) / double(end - begin);
}

// The range must not be empty, because its length is the divisor. For scale, a sine of amplitude
// 0.5 measures about 0.354.
double Rms(const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(end - begin));
}

boost::intrusive_ptr<AudioFilter> Make(const zvcore::UTF16String& id)
{
    RegisterComponents(); // already done when the library loaded; a second call changes nothing
    auto filter = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(id);
    EXPECT_TRUE(filter) << zvcore::UTF16to8(id);
    return filter;
}

TEST(ComponentFactory, MakesTheOfflineComponentsByIdentifier)
{
    struct Row {
        const zvcore::UTF16String& id;
        bool generator;
    };
    // Each row goes through the same checks; the second value says whether the component makes its
    // own sound or works on existing audio.
    for (const Row& row : {Row{kStretchComponentID, false}, Row{kTonesComponentID, true},
                           Row{kNoiseComponentID, true}, Row{kNoiseReductionComponentID, false},
                           Row{kSoundRemovalComponentID, false}}) {
        auto filter = Make(row.id);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->GetID(), row.id);
        EXPECT_FALSE(filter->GetDisplayName().empty());
        EXPECT_TRUE(filter->IsOfflineProcess());
        EXPECT_EQ(filter->IsGenerator(), row.generator);
        // Offline components have no real-time form.
        EXPECT_FALSE(filter->PrepareRealTime(kRate, 2));
    }
    // The pointer made by Make lives until the end of the whole expression, so the raw pointer is
    // still good while the cast looks at it.
    EXPECT_TRUE(dynamic_cast<Stretch*>(Make(kStretchComponentID).get()));
    EXPECT_TRUE(dynamic_cast<DynamicNoiseRemoval*>(Make(kSoundRemovalComponentID).get()));
    EXPECT_TRUE(dynamic_cast<Denoise*>(Make(kNoiseReductionComponentID).get()));
    // Amplify is the host's own effect; components not made here give null.
    EXPECT_EQ(Make(kAmplifyComponentID)->GetDisplayName(), u"Amplify");
    // Asks the factory directly, because Make would report the expected null as a failure.
    EXPECT_FALSE(zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(kSpeechComponentID));
    // The band splitter holds settings only: its bands are the back end's to render.
    auto splitter = Make(kFrequencyBandSplitterComponentID);
    ASSERT_TRUE(splitter);
    EXPECT_TRUE(splitter->IsOfflineProcess());
    // The braces give sample rate, channel count and length in samples; a fourth, optional entry
    // is the cancel callback used further down.
    EXPECT_FALSE(splitter->CreateOfflineProcess({kRate, 1, 100}, {}));
    double value = 0.0;
    ASSERT_TRUE(splitter->GetParameter("BandCount", value));
    EXPECT_EQ(value, 3.0);
    // Eight bands at most have seven borders between them, so Crossover7 is the last name known
    // even while only three bands are set.
    ASSERT_TRUE(splitter->GetParameter("Crossover7", value));
    EXPECT_FALSE(splitter->GetParameter("Crossover8", value));
    EXPECT_TRUE(splitter->SetParameter("BandCount", 12.0));
    EXPECT_EQ(splitter->Clone()->GetParameter(0), 8.0f) << "clamped to eight bands, and cloned";
}

TEST(Stretch, TwiceAsLongDoublesTheLengthAndMapsPositions)
{
    auto stretch = Make(kStretchComponentID);
    ASSERT_TRUE(stretch);
    EXPECT_TRUE(stretch->CanChangeDuration());
    ASSERT_TRUE(stretch->SetParameter(0, 200.0f));
    EXPECT_EQ(dynamic_cast<Stretch&>(*stretch).GetRatio(), 2.0);
    EXPECT_EQ(stretch->GetProcessedPosition(500.0), 1000.0);
    EXPECT_EQ(stretch->GetOriginalPosition(1000.0), 500.0);

    // A 1 kHz tone, twice as long, is a 500 Hz tone of the same amplitude.
    const Channels x = {Sine(48000, 1000.0, 0.5), Sine(48000, 2000.0, 0.25)};
    auto process = stretch->CreateOfflineProcess({kRate, 2, 48000}, SourceOf(x));
    ASSERT_TRUE(process);
    EXPECT_EQ(process->GetOutputLength(), 96000);
    const Channels y = RenderAll(*process, 2, 10000);
    ASSERT_EQ(y[0].size(), 96000u);
    ASSERT_EQ(y[1].size(), 96000u);
    // Measured away from both ends, where the input stops short. The second channel started at
    // 2000 Hz, so at half speed it is found at 1000 Hz, and the first must have nothing left there
    // at its old pitch.
    EXPECT_NEAR(ToneAmplitude(y[0], 500.0, 10000, 86000), 0.5, 0.005);
    EXPECT_NEAR(ToneAmplitude(y[1], 1000.0, 10000, 86000), 0.25, 0.005);
    EXPECT_LT(ToneAmplitude(y[0], 1000.0, 10000, 86000), 0.005);
    // Aligned: sample 2n of the output is where sample n of the input was.
    const std::vector<float> expected = Sine(96000, 500.0, 0.5);
    // A 500 Hz sine of amplitude 0.5 changes by about 0.033 per sample near its zero crossings.
    // The 100 samples span a full period of 96, so a shift of a single output sample would break
    // the limit of 0.01.
    for (size_t i = 20000; i < 20100; ++i)
        EXPECT_NEAR(y[0][i], expected[i], 0.01) << i;
}

TEST(Stretch, LengthsFollowTheRatioWhateverThePieces)
{
    struct Row {
        float percent;
        int64_t input, output;
    };
    // Lengths are rounded to the nearest sample with halves going up: 1001 at 50 percent is 500.5
    // and gives 501, and 3000 at 33.333 percent is 999.99 and gives 1000. An empty input gives an
    // empty output.
    for (const Row& row : {Row{200, 1001, 2002}, Row{50, 1001, 501}, Row{150, 1000, 1500}, Row{100, 777, 777},
                           Row{33.333f, 3000, 1000}, Row{200, 0, 0},
                           // longer than a read of the source: output from several reads in one call
                           Row{200, 40000, 80000}, Row{50, 40001, 20001}}) {
        auto stretch = Make(kStretchComponentID);
        ASSERT_TRUE(stretch->SetParameter(0, row.percent));
        const Channels x = {WhiteNoise(size_t(row.input), 0.1, 3u)};
        Channels whole, pieces;
        // The large capacity takes each output in a single call, while 97 cuts it into many small
        // ones. Both must agree sample for sample, so the state carried between calls may not
        // depend on where the cuts fall.
        for (int64_t capacity : {int64_t(1) << 20, int64_t(97)}) {
            auto process = stretch->CreateOfflineProcess({kRate, 1, row.input}, SourceOf(x));
            ASSERT_TRUE(process);
            EXPECT_EQ(process->GetOutputLength(), row.output) << row.percent;
            (capacity == 97 ? pieces : whole) = RenderAll(*process, 1, capacity);
        }
        EXPECT_EQ(int64_t(whole[0].size()), row.output) << row.percent;
        EXPECT_EQ(whole, pieces) << row.percent;
    }
}

TEST(Stretch, AFailingSourceFailsTheRender)
{
    auto stretch = Make(kStretchComponentID);
    stretch->SetParameter(0, 200.0f);
    auto process = stretch->CreateOfflineProcess(
        {kRate, 1, 100000}, [](int64_t, float* const*, int64_t) -> int64_t { return -1; });
    ASSERT_TRUE(process);
    std::vector<float> out(1000);
    float* p = out.data();
    EXPECT_EQ(process->Render(&p, 1000), -1);
    // A further call must say -1 again. A 0 here would look to the caller like a render that ended
    // normally.
    EXPECT_EQ(process->Render(&p, 1000), -1);
    // A rate of 0, no channels and a missing source are refused when the process is created, not
    // at the first Render. The temporary channels are gone after each statement, which is fine as
    // no process exists to read them.
    EXPECT_FALSE(stretch->CreateOfflineProcess({0, 1, 10}, SourceOf({{0.0f}})));
    EXPECT_FALSE(stretch->CreateOfflineProcess({kRate, 0, 10}, SourceOf({{0.0f}})));
    EXPECT_FALSE(stretch->CreateOfflineProcess({kRate, 1, 10}, nullptr));
}

// ---- time and pitch apart ----------------------------------------------------------------------

// The strongest frequency of x[begin, begin + 65536) at kRate, to a fraction of a bin.
double DominantFrequency(const std::vector<float>& x, size_t begin)
{
    // Needs 65536 samples from `begin` on. One bin is 48000 / 65536, about 0.73 Hz, so 1000 Hz
    // falls at bin 1365.33 and needs the interpolation below. The raised-cosine window fades both
    // ends out, as the tone does not fit the length exactly.
    constexpr int n = 65536;
    std::vector<float> in(n);
    std::vector<fftwf_complex> out(n / 2 + 1);
    for (int i = 0; i < n; ++i)
        in[size_t(i)] = x[begin + size_t(i)] * float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1)));
    // FFTW_ESTIMATE leaves the arrays alone while planning. Other planning modes may overwrite
    // them, and then the input would have to be filled after this line.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    std::vector<double> m(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        m[k] = std::hypot(out[k][0], out[k][1]);
    // The first and last bins are left out of the search so that the peak has a neighbour on each
    // side.
    const size_t k = size_t(std::max_element(m.begin() + 1, m.end() - 1) - m.begin());
    const double a = m[k - 1], b = m[k], c = m[k + 1];
    // The top of a parabola through the three magnitudes, as an offset from bin k. With 1, 4 and 3
    // it is 0.5 * -2 / -4 = 0.25, towards the louder neighbour. Silence makes this 0 / 0, and the
    // resulting NaN fails the callers' EXPECT_NEAR.
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    return (double(k) + shift) * kRate / n;
}

// The phase of the component at `frequency` over [begin, end), in degrees.
double TonePhase(const std::vector<float>& x, double frequency, size_t begin, size_t end)
{
    // The angle counts from sample 0 and not from `begin`, so phases taken over different ranges
    // share one reference. A sine from sample 0 gives 0 degrees and a cosine gives 90.
    double s = 0, c = 0;
    for (size_t i = begin; i < end; ++i) {
        const double w = 2 * std::numbers::pi * frequency * double(i) / kRate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    return std::atan2(c, s) * 180.0 / std::numbers::pi;
}

// Polyphonic; the transient sensitivity and window as a clip's settings give them by default.
boost::intrusive_ptr<AudioFilter> Elastic(double percent, double semitones, float quality,
                                          float transients = 9.0f / 99.0f, float window = 20.0f / 90.0f)
{
    auto stretch = Make(kStretchComponentID);
    const auto ratioInfo = stretch->GetParameterInfo(Stretch::kStretchPercent);
    const auto pitchInfo = stretch->GetParameterInfo(Stretch::kPitchSemitones);
    EXPECT_TRUE(ratioInfo && pitchInfo);
    // Percent and semitones are plain values here, so the parameter's own description converts
    // them into what SetParameter takes.
    stretch->SetParameter(Stretch::kStretchPercent, ratioInfo->ToParameterValue(percent));
    stretch->SetParameter(Stretch::kPitchSemitones, pitchInfo->ToParameterValue(semitones));
    stretch->SetParameter(Stretch::kQuality, quality);
    // A new Stretch is Varispeed, where a longer sound is also a lower one. Without this line the
    // tests below would measure a changed pitch.
    stretch->SetParameter(Stretch::kStretchType, 0.0f);
    dynamic_cast<Stretch&>(*stretch).SetAdditionalElasticParams(transients, window);
    return stretch;
}

Channels Render(const AudioFilter& filter, const Channels& x)
{
    // The source refers to `x`, and rendering finishes before this function returns, so callers
    // may pass temporary channels. If no process is made the result has empty channels, which then
    // fail the callers' length checks.
    auto process = filter.CreateOfflineProcess({kRate, int(x.size()), int64_t(x[0].size())}, SourceOf(x));
    EXPECT_TRUE(process);
    return process ? RenderAll(*process, x.size(), 30000) : Channels(x.size());
}

TEST(Stretch, TheParametersCallersSetHaveTheirPlaces)
{
    auto stretch = Make(kStretchComponentID);
    // Indices run from 0 to 21, and callers set parameters by number, so moving one would silently
    // change another setting. The rows below pin the places that matter together with their
    // ranges.
    ASSERT_EQ(stretch->GetParameterCount(), 22);
    struct Row {
        int index;
        const char* name;
        double minimum, maximum;
    };
    for (const Row& row : {Row{0, "StretchPercent", 10, 1000}, Row{7, "Quality", 0, 1}, Row{9, "StretchType", 0, 2},
                           Row{10, "PreserveFormants", 0, 1}, Row{12, "PitchSemitones", -36, 36},
                           Row{13, "Rendered", 0, 1}, Row{21, "PitchCents", -100, 100}}) {
        const auto info = stretch->GetParameterInfo(row.index);
        ASSERT_TRUE(info) << row.name;
        EXPECT_EQ(info->GetName(), row.name);
        EXPECT_EQ(info->GetMinimum(), row.minimum) << row.name;
        EXPECT_EQ(info->GetMaximum(), row.maximum) << row.name;
        EXPECT_EQ(info->ToPlainValue(info->ToParameterValue(row.maximum + 5)), row.maximum) << "clamped";
    }
    EXPECT_FALSE(stretch->GetParameterInfo(22));
    EXPECT_FALSE(stretch->GetParameterInfo(-1));
    auto& s = dynamic_cast<Stretch&>(*stretch);
    EXPECT_EQ(s.GetType(), Stretch::Type::Varispeed);
    stretch->SetParameter(Stretch::kStretchType, 1.0f);
    stretch->SetParameter(Stretch::kPitchSemitones, 12.0f);
    stretch->SetParameter(Stretch::kPitchCents, -100.0f);
    EXPECT_EQ(s.GetType(), Stretch::Type::Monophonic);
    // Semitones and cents add up: 12 semitones less 100 cents is 11 semitones, a scale of
    // 2^(11/12) or about 1.888.
    EXPECT_NEAR(s.GetPitchScale(), std::exp2(11.0 / 12.0), 1e-12);
    // Out-of-range values are pulled to the nearest limit, so 2 becomes 1. NaN has no nearest
    // limit, so the earlier value stays.
    s.SetAdditionalElasticParams(2.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s.GetTransientSensitivity(), 1.0f);
    EXPECT_EQ(s.GetWindowSize(), 20.0f / 90.0f) << "NaN keeps the value";
    // The transient sensitivity is set through its own method and not as a parameter, so the clone
    // is checked for both kinds of setting.
    const auto clone = stretch->Clone();
    EXPECT_EQ(dynamic_cast<Stretch&>(*clone).GetTransientSensitivity(), 1.0f);
    EXPECT_EQ(clone->GetParameter(Stretch::kPitchCents), -100.0f);
}

TEST(Stretch, LongerKeepsThePitchAtEveryQuality)
{
    // 10 s of 1 kHz, stereo, half again as long.
    const Channels x = {Sine(480000, 1000.0, 0.5), Sine(480000, 1000.0, 0.5)};
    for (float quality : {1.0f, 0.5f, 0.0f}) {
        const Channels y = Render(*Elastic(150.0, 0.0, quality), x);
        ASSERT_EQ(y[0].size(), 720000u) << quality;
        ASSERT_EQ(y[1].size(), 720000u) << quality;
        for (const auto& channel : y) {
            // Varispeed at 150 percent would give about 667 Hz, far outside the 2 Hz allowed. The
            // amplitude gets a wider margin than in the varispeed test.
            EXPECT_NEAR(DominantFrequency(channel, 300000), 1000.0, 2.0) << quality;
            EXPECT_NEAR(ToneAmplitude(channel, 1000.0, 300000, 400000), 0.5, 0.1) << quality;
        }
        // No leading delay: the tone is there from the start.
        EXPECT_GT(Rms(y[0], 2400, 4800), 0.2) << quality;
    }
}

TEST(Stretch, AnOctaveUpKeepsTheLength)
{
    const Channels x = {Sine(480000, 1000.0, 0.5), Sine(480000, 1000.0, 0.5)};
    // The length is kept while the pitch goes up by 12 semitones, a factor of 2, so 1000 Hz has to
    // come out at 2000.
    const Channels y = Render(*Elastic(100.0, 12.0, 1.0f), x);
    ASSERT_EQ(y[0].size(), 480000u);
    EXPECT_NEAR(DominantFrequency(y[0], 200000), 2000.0, 2.0);
    EXPECT_NEAR(DominantFrequency(y[1], 200000), 2000.0, 2.0);
}

TEST(Stretch, ClicksLandWhereTheRatioPutsThem)
{
    // A click every half second from 0.25 s: 3 ms of a decaying 3 kHz burst.
    std::vector<float> clicks(480000, 0.0f);
    std::vector<size_t> at;
    // Clicks start at samples 12000, 36000 and so on up to 444000, nineteen in all. At 150 percent
    // they are expected 36000 samples apart.
    for (size_t t = 12000; t + 24000 < clicks.size(); t += 24000) {
        at.push_back(t);
        for (size_t i = 0; i < 144; ++i)
            clicks[t + i] = float(0.8 * std::exp(-double(i) / 40.0) * std::sin(2 * std::numbers::pi * 3000.0 * i / kRate));
    }
    struct Row {
        float quality, transients, window;
    };
    // The defaults at the best and the middle quality, and the middle one set for percussion.
    for (const Row& row : {Row{1.0f, 0.09f, 0.22f}, Row{0.5f, 0.09f, 0.22f}, Row{0.5f, 1.0f, 0.0f}}) {
        const float quality = row.quality;
        const Channels y = Render(*Elastic(150.0, 0.0, quality, row.transients, row.window), {clicks, clicks});
        ASSERT_EQ(y[0].size(), 720000u);
        for (size_t t : at) {
            // The onset: where the output first reaches half its loudest in the click's neighbourhood.
            const size_t expected = t * 3 / 2, from = expected - 9600, to = expected + 9600;
            float peak = 0.0f;
            for (size_t i = from; i < to; ++i)
                peak = std::max(peak, std::abs(y[0][i]));
            size_t onset = from;
            // This ends inside the range, because the peak was found there. If the range is silent
            // the loop stops at once at `from`, 9600 samples off, and the check fails as it
            // should.
            while (std::abs(y[0][onset]) < 0.5f * peak)
                ++onset;
            // 480 samples are 10 ms at this rate.
            EXPECT_NEAR(double(onset), double(expected), 480.0)
                << "click at " << t << ", quality " << quality << ", transients " << row.transients;
        }
    }
}

TEST(Stretch, ChannelsStretchTogether)
{
    // The right channel a quarter turn behind the left: it stays so.
    const size_t n = 240000;
    std::vector<float> right(n);
    for (size_t i = 0; i < n; ++i)
        right[i] = float(0.5 * std::cos(2 * std::numbers::pi * 500.0 * double(i) / kRate));
    for (float quality : {1.0f, 0.5f}) {
        const Channels y = Render(*Elastic(130.0, 0.0, quality), {Sine(n, 500.0, 0.5), right});
        ASSERT_EQ(y[0].size(), 312000u);
        for (size_t begin : {48000u, 150000u, 250000u}) {
            // A stretch may move the phase of both channels, so only the difference between them
            // is checked. Each range holds 100 whole periods of 500 Hz, which keeps the two sums
            // from disturbing each other.
            double difference = TonePhase(y[1], 500.0, begin, begin + 9600) - TonePhase(y[0], 500.0, begin, begin + 9600);
            // Each phase lies within half a turn of zero, so the same quarter turn can show up as
            // -270. The remainder brings it back to 90.
            difference = std::remainder(difference, 360.0);
            EXPECT_NEAR(difference, 90.0, 5.0) << begin << ", quality " << quality;
        }
    }
}

TEST(Stretch, OneCpuOrSeveralGiveTheSameSamples)
{
    // The vocoder takes threads of its own only when the process may run on several CPUs.
    const Channels x = {WhiteNoise(96000, 0.1, 7u), Sine(96000, 440.0, 0.3)};
    auto stretch = Elastic(125.0, 0.0, 0.5f);
    cpu_set_t all, one;
    CPU_ZERO(&all);
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    // Takes the first CPU the process is allowed to use, which need not be number 0. Asking for
    // one that is not allowed would make the call below fail.
    while (!CPU_ISSET(first, &all))
        ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // Sets the calling thread, and threads started from it inherit the setting, so the first
    // render stays on one CPU throughout.
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const Channels pinned = Render(*stretch, x);
    // The old set must be back before the second render, or both would run pinned and the
    // comparison would show nothing. It also leaves later tests as they were.
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    const Channels free = Render(*stretch, x);
    ASSERT_EQ(pinned[0].size(), 120000u);
    EXPECT_EQ(pinned, free);
}

TEST(Stretch, ACancelDuringTheStudyEndsTheRenderAtOnce)
{
    const Channels x = {WhiteNoise(480000, 0.1, 5u)};
    int64_t reads = 0;
    bool cancel = false;
    auto stretch = Elastic(200.0, 0.0, 0.5f);
    // The callback refers to the local flag, so setting it after the process is created still
    // reaches the process.
    auto process = stretch->CreateOfflineProcess({kRate, 1, 480000, [&] { return cancel; }}, SourceOf(x, &reads));
    ASSERT_TRUE(process);
    cancel = true;
    std::vector<float> out(1000);
    float* p = out.data();
    // A cancelled render ends with 0, like a normal end, and not with the -1 of a failing source.
    // No reads at all show that neither creating the process nor this call touched the input.
    EXPECT_EQ(process->Render(&p, 1000), 0);
    EXPECT_EQ(reads, 0);
    // A source that fails during the study fails the render.
    auto failing = stretch->CreateOfflineProcess(
        {kRate, 1, 100000}, [](int64_t, float* const*, int64_t) -> int64_t { return -1; });
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->Render(&p, 1000), -1);
    // Nothing in, nothing out.
    auto empty = stretch->CreateOfflineProcess({kRate, 1, 0}, SourceOf(x));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetOutputLength(), 0);
    EXPECT_EQ(empty->Render(&p, 1000), 0);
}

TEST(Generators, GiveTheirDurationWithoutReadingTheInput)
{
    for (const auto& id : {kTonesComponentID, kNoiseComponentID}) {
        auto generator = Make(id);
        ASSERT_TRUE(generator);
        EXPECT_TRUE(generator->IsGenerator());
        EXPECT_TRUE(generator->CanChangeDuration());
        generator->SetSelectionLeft(1000.5);
        EXPECT_EQ(generator->GetSelectionLeft(), 1000.5);
        // The output length is the duration rounded to whole samples, halves up: 1000.4 gives 1000
        // and 1000.5 gives 1001. The duration itself is kept unrounded, as the getter shows.
        for (auto [duration, length] : {std::pair{0.0, int64_t(0)}, {1000.4, 1000}, {1000.5, 1001}, {48000.0, 48000}}) {
            generator->SetCurrentDuration(duration);
            EXPECT_EQ(generator->GetCurrentDuration(), duration);
            int64_t reads = 0;
            // Two channels without samples. The counter goes up before anything is copied, so even
            // a read that gives nothing would be noticed.
            const Channels none = {{}, {}};
            // The range it is given (here a point) does not matter.
            auto process = generator->CreateOfflineProcess({kRate, 2, 0}, SourceOf(none, &reads));
            ASSERT_TRUE(process);
            EXPECT_EQ(process->GetOutputLength(), length);
            const Channels y = RenderAll(*process, 2, 4096);
            EXPECT_EQ(int64_t(y[0].size()), length);
            EXPECT_EQ(reads, 0);
        }
    }
}

TEST(Generators, ToneHasItsFrequencyAndPeak)
{
    auto tone = Make(kTonesComponentID);
    ASSERT_TRUE(tone->SetParameter("FrequencyHz", 1000.0));
    ASSERT_TRUE(tone->SetParameter("AmplitudeDb", -6.0));
    tone->SetCurrentDuration(48000.0);
    // A generator accepts a missing source, which Stretch refuses, because it has nothing to read.
    auto process = tone->CreateOfflineProcess({kRate, 2, 0}, nullptr);
    ASSERT_TRUE(process);
    const Channels y = RenderAll(*process, 2, 5000);
    // Decibels to amplitude: -6 / 20 is -0.3, and 10^-0.3 is about 0.501.
    const double amplitude = std::pow(10.0, -6.0 / 20.0);
    const std::vector<float> expected = Sine(48000, 1000.0, amplitude);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(y[0][i], expected[i], 1e-5) << i;
        ASSERT_EQ(y[1][i], y[0][i]) << i;
    }
}

TEST(Generators, NoiseIsBoundedRepeatableAndDifferentPerChannel)
{
    for (float color : {0.0f, 1.0f, 2.0f}) {
        auto noise = Make(kNoiseComponentID);
        ASSERT_TRUE(noise->SetParameter(0, color));
        ASSERT_TRUE(noise->SetParameter(1, -6.0f));
        noise->SetCurrentDuration(96000.0);
        auto first = noise->CreateOfflineProcess({kRate, 2, 0}, nullptr);
        auto second = noise->Clone()->CreateOfflineProcess({kRate, 2, 0}, nullptr);
        ASSERT_TRUE(first && second);
        // The second render comes from a clone and in pieces of 333 instead of 10000. Equal
        // samples mean that the noise depends on the settings and the position alone, not on the
        // instance or on how often Render is called.
        const Channels a = RenderAll(*first, 2, 10000), b = RenderAll(*second, 2, 333);
        EXPECT_EQ(a, b) << color;
        EXPECT_NE(a[0], a[1]) << color;
        const double rms = Rms(a[0], 0, a[0].size());
        // A lower bound as well, since silence would pass the peak check.
        EXPECT_GT(rms, 0.02) << color;
        float peak = 0;
        for (float v : a[0])
            peak = std::max(peak, std::abs(v));
        // -6 dB is a peak of about 0.5, and the factor 1.6 lets single samples go up to 0.8.
        EXPECT_LT(peak, 0.5f * 1.6f) << color; // about the peak asked for
    }
}

// A model learned from white noise of the given rms: one flat row per channel.
void FillModel(DynamicNoiseRemovalCore& core, int channels, int rate, double rms)
{
    // Writes straight into the core through the reference, in place of a capture. Both flags are
    // needed for a model to be accepted. Values are powers, so an rms of 0.01 is stored as 0.0001
    // in each bin. Clearing the model first drops the channels of an earlier fill.
    dsp::dnz::DNZDENOISE& model = core.GetDenoise();
    model = {};
    model.learned = 1;
    model.ready = 1;
    model.channels = channels;
    model.sampleRate = rate;
    model.channel.resize(size_t(channels));
    for (auto& c : model.channel) {
        c.bins = dsp::dnz::kBins;
        c.spectra = 1;
        c.values.assign(size_t(dsp::dnz::kBins), float(rms * rms));
    }
}

TEST(DynamicNoiseRemoval, RemovesTheLearnedNoiseAndKeepsLouderSound)
{
    DynamicNoiseRemovalCore core;
    FillModel(core, 2, kRate, 0.01);
    DynamicNoiseRemoval removal;
    removal.SetDynamicNoiseRemoval(&core);
    EXPECT_EQ(removal.GetDynamicNoiseRemoval(), &core);
    EXPECT_FALSE(removal.CanChangeDuration());

    // Noise alone for a second, then a loud tone over the same noise.
    const size_t n = 96000;
    Channels x = {WhiteNoise(n, 0.01, 1u), WhiteNoise(n, 0.01, 2u)};
    const std::vector<float> tone = Sine(n, 1000.0, 0.5);
    for (auto& c : x)
        for (size_t i = n / 2; i < n; ++i)
            c[i] += tone[i];
    auto process = removal.CreateOfflineProcess({kRate, 2, int64_t(n)}, SourceOf(x));
    ASSERT_TRUE(process);
    EXPECT_EQ(process->GetOutputLength(), int64_t(n));
    const Channels y = RenderAll(*process, 2, 7000);
    ASSERT_EQ(y[0].size(), n);
    for (size_t c = 0; c < 2; ++c) {
        // The range stays clear of the start and of the tone that begins at 48000. The default
        // reduction is 20 dB, a factor of 0.1, so 0.3 leaves room for noise peaks that pass the
        // gate.
        EXPECT_LT(Rms(y[c], 8000, 40000), 0.3 * Rms(x[c], 8000, 40000)) << c;
        EXPECT_NEAR(ToneAmplitude(y[c], 1000.0, 56000, 90000), 0.5, 0.02) << c;
    }

    // Noise only: what was removed, so that it and the gated output add up to the input.
    removal.SetParameter("OutputNoiseOnly", 1.0);
    auto removed = removal.CreateOfflineProcess({kRate, 2, int64_t(n)}, SourceOf(x));
    ASSERT_TRUE(removed);
    // Rendered in other pieces than `y`, so the sum only comes out right if both outputs are also
    // aligned with the input to the sample.
    const Channels r = RenderAll(*removed, 2, 50000);
    for (size_t i = 0; i < n; i += 101)
        ASSERT_NEAR(r[0][i] + y[0][i], x[0][i], 1e-5) << i;

    // The output gain applies only when switched on.
    removal.SetParameter("OutputNoiseOnly", 0.0);
    removal.SetParameter("OutputGainDb", -6.0);
    auto unchanged = removal.CreateOfflineProcess({kRate, 2, int64_t(n)}, SourceOf(x));
    // The gain is set but its switch is still off, so the samples must be exactly the same as
    // before and not merely close.
    EXPECT_EQ(RenderAll(*unchanged, 2, 7000), y);
    removal.SetParameter("OutputGainEnabled", 1.0);
    auto quieter = removal.CreateOfflineProcess({kRate, 2, int64_t(n)}, SourceOf(x));
    const Channels q = RenderAll(*quieter, 2, 7000);
    for (size_t i = 0; i < n; i += 97)
        ASSERT_NEAR(q[1][i], y[1][i] * float(std::pow(10.0, -6.0 / 20.0)), 1e-6) << i;
}

TEST(DynamicNoiseRemoval, NeedsAModelThatFitsTheAudio)
{
    DynamicNoiseRemovalCore core;
    DynamicNoiseRemoval removal;
    removal.SetDynamicNoiseRemoval(&core);
    const Channels x = {WhiteNoise(1000, 0.01, 1u), WhiteNoise(1000, 0.01, 2u)};
    EXPECT_FALSE(removal.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x))); // nothing learned

    FillModel(core, 2, kRate, 0.01);
    EXPECT_FALSE(removal.CreateOfflineProcess({kRate, 1, 1000}, SourceOf(x)));  // another channel count
    EXPECT_FALSE(removal.CreateOfflineProcess({44100, 2, 1000}, SourceOf(x)));  // another rate
    // Changes one flag and nothing else. Setting it back makes the same request succeed, so the
    // refusal is due to the flag.
    core.GetDenoise().ready = 0;
    EXPECT_FALSE(removal.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));  // a flag unset
    core.GetDenoise().ready = 1;
    EXPECT_TRUE(removal.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));

    // Null attaches the process-wide core again.
    removal.SetDynamicNoiseRemoval(nullptr);
    EXPECT_EQ(removal.GetDynamicNoiseRemoval(), &DynamicNoiseRemovalCore::GetInstance());
}

TEST(DynamicNoiseRemoval, AModelGivenAsBytesIsTheComponentsOwn)
{
    DynamicNoiseRemovalCore core;
    FillModel(core, 2, kRate, 0.01);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(core.GetProfileSettings(bytes));
    DynamicNoiseRemoval removal;
    // A copy and not a reference, so it still shows the process-wide model as it was before the
    // bytes are read.
    const dsp::dnz::DNZDENOISE shared = DynamicNoiseRemovalCore::GetInstance().GetDenoise();
    ASSERT_TRUE(removal.SetProfileSettings(bytes.data(), bytes.size()));
    EXPECT_NE(removal.GetDynamicNoiseRemoval(), &DynamicNoiseRemovalCore::GetInstance());
    EXPECT_EQ(removal.GetDynamicNoiseRemoval()->GetSampleRate(), kRate);
    EXPECT_EQ(removal.GetDynamicNoiseRemoval()->GetChannelCount(), 2);
    const Channels x = {WhiteNoise(1000, 0.01, 1u), WhiteNoise(1000, 0.01, 2u)};
    EXPECT_TRUE(removal.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));
    EXPECT_EQ(DynamicNoiseRemovalCore::GetInstance().GetDenoise().channels, shared.channels);
    // Damaged bytes change nothing.
    EXPECT_FALSE(removal.SetProfileSettings(bytes.data(), 20));
    EXPECT_TRUE(removal.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));
}

TEST(DynamicNoiseRemoval, ACloneKeepsTheModelItWasMadeWith)
{
    DynamicNoiseRemovalCore core;
    FillModel(core, 1, kRate, 0.01);
    DynamicNoiseRemoval removal;
    removal.SetDynamicNoiseRemoval(&core);
    auto clone = removal.Clone();
    // A later capture changes the core; the clone renders with what it copied.
    FillModel(core, 2, 44100, 0.5);
    const Channels x = {WhiteNoise(5000, 0.01, 1u)};
    EXPECT_FALSE(removal.CreateOfflineProcess({kRate, 1, 5000}, SourceOf(x)));
    auto process = clone->CreateOfflineProcess({kRate, 1, 5000}, SourceOf(x));
    ASSERT_TRUE(process);
    EXPECT_EQ(RenderAll(*process, 1, 1024)[0].size(), 5000u);
    // The clone's settings are its own.
    clone->SetParameter(4, 50.0f);
    EXPECT_EQ(removal.GetParameter(4), 20.0f);
}

TEST(DynamicNoiseRemoval, ParametersByIndexGiveTheRenderSettings)
{
    DynamicNoiseRemoval removal;
    ASSERT_EQ(removal.GetParameterCount(), 13);
    const auto& parameters = removal.GetDescriptor().GetParameters();
    EXPECT_EQ(parameters[4].name, "ReductionDb");
    EXPECT_EQ(parameters[5].name, "ThresholdDb");
    EXPECT_EQ(parameters[11].name, "OutputNoiseOnly");
    removal.SetParameter(0, 4096.0f); // the gate's frame is fixed
    EXPECT_EQ(removal.GetParameter(0), 2048.0f);
    // Render settings are whole numbers, rounded and not cut off: 24.4 gives 24, 9.5 gives 10 and
    // 150.6 gives 151.
    removal.SetParameter(4, 24.4f);
    removal.SetParameter(5, 9.5f);
    removal.SetParameter(6, 12.0f);
    removal.SetParameter(7, 150.6f);
    removal.SetParameter(10, 3.0f);
    // Switches are on from 0.5 upwards. Noise only is therefore on at 0.5, while the gain switch
    // is still off at 0.4 and the gain reads 0 in spite of the 3 dB set above.
    removal.SetParameter(11, 0.5f);
    removal.SetParameter(12, 0.4f);
    DynamicNoiseRemoval::RenderSettings s = removal.GetRenderSettings();
    EXPECT_EQ(s.reductionDb, 24);
    EXPECT_EQ(s.thresholdDb, 10);
    EXPECT_EQ(s.attackMs, 12);
    EXPECT_EQ(s.releaseMs, 151);
    EXPECT_EQ(s.frameSize, 2048);
    EXPECT_TRUE(s.noiseOnly);
    EXPECT_EQ(s.gainDbOver20, 0.0f);
    removal.SetParameter(12, 0.5f);
    // Now switched on, the 3 dB appear divided by 20, as 0.15.
    EXPECT_FLOAT_EQ(removal.GetRenderSettings().gainDbOver20, 0.15f);
}

// A print of white noise of the given rms: every bin reads rms^2.
void FillPrint(denoise::CDenoise& engine, int channels, int rate, double rms)
{
    dsp::denoise::DENOISE& print = engine.GetDenoise();
    print = {};
    print.captured = 1;
    print.channels = channels;
    print.sampleRate = rate;
    // The count must not be 0, because a print without averaged frames is refused when read back
    // from bytes, and one test below writes this print out. The rate is set on the print and on
    // the engine, as a capture does.
    print.frames.assign(size_t(channels), 10);
    print.noisePrint.assign(size_t(channels), std::vector<float>(size_t(dsp::denoise::kBins), float(rms * rms)));
    engine.SetSampleRate(rate);
}

TEST(Denoise, LowersThePrintedNoiseAndKeepsLouderSound)
{
    denoise::CDenoise engine;
    FillPrint(engine, 2, kRate, 0.01);
    Denoise reduction;
    reduction.SetDenoise(&engine);
    EXPECT_EQ(reduction.GetDenoise(), &engine);
    EXPECT_FALSE(reduction.CanChangeDuration());

    // Noise alone for a second, then a loud tone over the same noise.
    const size_t n = 96000;
    Channels x = {WhiteNoise(n, 0.01, 1u), WhiteNoise(n, 0.01, 2u)};
    const std::vector<float> tone = Sine(n, 1000.0, 0.5);
    for (auto& c : x)
        for (size_t i = n / 2; i < n; ++i)
            c[i] += tone[i];
    auto process = reduction.CreateOfflineProcess({kRate, 2, int64_t(n)}, SourceOf(x));
    ASSERT_TRUE(process);
    EXPECT_EQ(process->GetOutputLength(), int64_t(n));
    const Channels y = RenderAll(*process, 2, 7000);
    ASSERT_EQ(y[0].size(), n);
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_LT(Rms(y[c], 8000, 40000), 0.3 * Rms(x[c], 8000, 40000)) << c;
        EXPECT_NEAR(ToneAmplitude(y[c], 1000.0, 56000, 90000), 0.5, 0.02) << c;
    }

    // Noise only: what was removed, so that it and the output add up to the input.
    reduction.SetParameter("OutputNoiseOnly", 1.0);
    auto removed = reduction.CreateOfflineProcess({kRate, 2, int64_t(n)}, SourceOf(x));
    ASSERT_TRUE(removed);
    const Channels r = RenderAll(*removed, 2, 50000);
    for (size_t i = 0; i < n; i += 101)
        ASSERT_NEAR(r[0][i] + y[0][i], x[0][i], 1e-5) << i;
}

TEST(Denoise, WithoutReductionGivesItsInputBack)
{
    denoise::CDenoise engine;
    FillPrint(engine, 1, kRate, 0.01);
    Denoise reduction;
    reduction.SetDenoise(&engine);
    // With 0 dB each bin passes unchanged, so any difference comes from cutting the audio into
    // frames and joining them again.
    reduction.SetParameter("ReductionDb", 0.0);
    // Shorter than a frame, a frame and a bit, and a length no hop divides.
    for (const size_t n : {size_t(100), size_t(5000), size_t(12345)}) {
        const Channels x = {WhiteNoise(n, 0.2, 3u)};
        auto process = reduction.CreateOfflineProcess({kRate, 1, int64_t(n)}, SourceOf(x));
        ASSERT_TRUE(process);
        const Channels y = RenderAll(*process, 1, 999);
        ASSERT_EQ(y[0].size(), n);
        // Looks at every sample, because the first and last ones are where fewer frames overlap
        // and a wrong scale would show.
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(y[0][i], x[0][i], 1e-5) << n << ":" << i;
    }
}

TEST(Denoise, NeedsAPrintThatFitsTheAudio)
{
    denoise::CDenoise engine;
    Denoise reduction;
    reduction.SetDenoise(&engine);
    const Channels x = {WhiteNoise(1000, 0.01, 1u), WhiteNoise(1000, 0.01, 2u)};
    EXPECT_FALSE(reduction.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x))); // nothing captured

    FillPrint(engine, 2, kRate, 0.01);
    EXPECT_FALSE(reduction.CreateOfflineProcess({kRate, 1, 1000}, SourceOf(x)));  // another channel count
    EXPECT_FALSE(reduction.CreateOfflineProcess({44100, 2, 1000}, SourceOf(x)));  // another rate
    EXPECT_TRUE(reduction.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));

    // A clone renders with the print it copied, whatever the engine learns later.
    auto clone = reduction.Clone();
    // The engine now has one channel at 44100. The clone goes on with its copied print, while the
    // original follows the engine and must refuse.
    FillPrint(engine, 1, 44100, 0.5);
    EXPECT_TRUE(clone->CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));
    EXPECT_FALSE(reduction.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));

    // A print given as bytes goes into an engine of the component's own.
    FillPrint(engine, 2, kRate, 0.01);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(engine.GetProfileSettings(bytes));
    Denoise own;
    // Takes the state of the process-wide engine as bytes. Whether it holds a print is not
    // checked, since all that matters is that the same call gives the same result after the
    // component has read its own.
    const std::vector<std::uint8_t> before = [] {
        std::vector<std::uint8_t> b;
        denoise::GetInstance().GetProfileSettings(b);
        return b;
    }();
    ASSERT_TRUE(own.SetProfileSettings(bytes.data(), bytes.size()));
    EXPECT_NE(own.GetDenoise(), &denoise::GetInstance());
    EXPECT_EQ(own.GetDenoise()->GetSampleRate(), kRate);
    EXPECT_EQ(own.GetDenoise()->GetChannelCount(), 2);
    EXPECT_TRUE(own.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));
    std::vector<std::uint8_t> after;
    denoise::GetInstance().GetProfileSettings(after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(own.SetProfileSettings(bytes.data(), bytes.size() - 1));
    EXPECT_TRUE(own.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x))); // the print stays

    // Null attaches the process-wide engine again.
    own.SetDenoise(nullptr);
    EXPECT_EQ(own.GetDenoise(), &denoise::GetInstance());
}

} // namespace
