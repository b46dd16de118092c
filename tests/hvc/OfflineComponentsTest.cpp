#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "hvc/components/ComponentIDs.h"
#include "hvc/components/DynamicNoiseRemoval.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/NoiseGenerator.h"
#include "hvc/components/Stretch.h"
#include "hvc/components/ToneGenerator.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

using namespace hvc::components;
using zvaudiofilterhost::AudioFilter;
using zvaudiofilterhost::OfflineProcess;
using zvaudiofilterhost::OfflineSource;
using Channels = std::vector<std::vector<float>>;

constexpr int kRate = 48000;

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
    double s = 0, c = 0;
    for (size_t i = begin; i < end; ++i) {
        const double w = 2 * std::numbers::pi * frequency * double(i) / kRate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    return 2 * std::hypot(s, c) / double(end - begin);
}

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
    for (const Row& row : {Row{kStretchComponentID, false}, Row{kTonesComponentID, true},
                           Row{kNoiseComponentID, true}, Row{kSoundRemovalComponentID, false}}) {
        auto filter = Make(row.id);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->GetID(), row.id);
        EXPECT_FALSE(filter->GetDisplayName().empty());
        EXPECT_TRUE(filter->IsOfflineProcess());
        EXPECT_EQ(filter->IsGenerator(), row.generator);
        // Offline components have no real-time form.
        EXPECT_FALSE(filter->PrepareRealTime(kRate, 2));
    }
    EXPECT_TRUE(dynamic_cast<Stretch*>(Make(kStretchComponentID).get()));
    EXPECT_TRUE(dynamic_cast<DynamicNoiseRemoval*>(Make(kSoundRemovalComponentID).get()));
    // Amplify is the host's own effect; components not made here give null.
    EXPECT_EQ(Make(kAmplifyComponentID)->GetDisplayName(), u"Amplify");
    EXPECT_FALSE(zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(kSpeechComponentID));
    // The band splitter holds settings only: its bands are the back end's to render.
    auto splitter = Make(kFrequencyBandSplitterComponentID);
    ASSERT_TRUE(splitter);
    EXPECT_TRUE(splitter->IsOfflineProcess());
    EXPECT_FALSE(splitter->CreateOfflineProcess({kRate, 1, 100}, {}));
    double value = 0.0;
    ASSERT_TRUE(splitter->GetParameter("BandCount", value));
    EXPECT_EQ(value, 3.0);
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
    EXPECT_NEAR(ToneAmplitude(y[0], 500.0, 10000, 86000), 0.5, 0.005);
    EXPECT_NEAR(ToneAmplitude(y[1], 1000.0, 10000, 86000), 0.25, 0.005);
    EXPECT_LT(ToneAmplitude(y[0], 1000.0, 10000, 86000), 0.005);
    // Aligned: sample 2n of the output is where sample n of the input was.
    const std::vector<float> expected = Sine(96000, 500.0, 0.5);
    for (size_t i = 20000; i < 20100; ++i)
        EXPECT_NEAR(y[0][i], expected[i], 0.01) << i;
}

TEST(Stretch, LengthsFollowTheRatioWhateverThePieces)
{
    struct Row {
        float percent;
        int64_t input, output;
    };
    for (const Row& row : {Row{200, 1001, 2002}, Row{50, 1001, 501}, Row{150, 1000, 1500}, Row{100, 777, 777},
                           Row{33.333f, 3000, 1000}, Row{200, 0, 0}}) {
        auto stretch = Make(kStretchComponentID);
        ASSERT_TRUE(stretch->SetParameter(0, row.percent));
        const Channels x = {WhiteNoise(size_t(row.input), 0.1, 3u)};
        Channels whole, pieces;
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
    EXPECT_EQ(process->Render(&p, 1000), -1);
    EXPECT_FALSE(stretch->CreateOfflineProcess({0, 1, 10}, SourceOf({{0.0f}})));
    EXPECT_FALSE(stretch->CreateOfflineProcess({kRate, 0, 10}, SourceOf({{0.0f}})));
    EXPECT_FALSE(stretch->CreateOfflineProcess({kRate, 1, 10}, nullptr));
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
        for (auto [duration, length] : {std::pair{0.0, int64_t(0)}, {1000.4, 1000}, {1000.5, 1001}, {48000.0, 48000}}) {
            generator->SetCurrentDuration(duration);
            EXPECT_EQ(generator->GetCurrentDuration(), duration);
            int64_t reads = 0;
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
    auto process = tone->CreateOfflineProcess({kRate, 2, 0}, nullptr);
    ASSERT_TRUE(process);
    const Channels y = RenderAll(*process, 2, 5000);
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
        const Channels a = RenderAll(*first, 2, 10000), b = RenderAll(*second, 2, 333);
        EXPECT_EQ(a, b) << color;
        EXPECT_NE(a[0], a[1]) << color;
        const double rms = Rms(a[0], 0, a[0].size());
        EXPECT_GT(rms, 0.02) << color;
        float peak = 0;
        for (float v : a[0])
            peak = std::max(peak, std::abs(v));
        EXPECT_LT(peak, 0.5f * 1.6f) << color; // about the peak asked for
    }
}

// A model learned from white noise of the given rms: one flat row per channel.
void FillModel(DynamicNoiseRemovalCore& core, int channels, int rate, double rms)
{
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
        EXPECT_LT(Rms(y[c], 8000, 40000), 0.3 * Rms(x[c], 8000, 40000)) << c;
        EXPECT_NEAR(ToneAmplitude(y[c], 1000.0, 56000, 90000), 0.5, 0.02) << c;
    }

    // Noise only: what was removed, so that it and the gated output add up to the input.
    removal.SetParameter("OutputNoiseOnly", 1.0);
    auto removed = removal.CreateOfflineProcess({kRate, 2, int64_t(n)}, SourceOf(x));
    ASSERT_TRUE(removed);
    const Channels r = RenderAll(*removed, 2, 50000);
    for (size_t i = 0; i < n; i += 101)
        ASSERT_NEAR(r[0][i] + y[0][i], x[0][i], 1e-5) << i;

    // The output gain applies only when switched on.
    removal.SetParameter("OutputNoiseOnly", 0.0);
    removal.SetParameter("OutputGainDb", -6.0);
    auto unchanged = removal.CreateOfflineProcess({kRate, 2, int64_t(n)}, SourceOf(x));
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
    core.GetDenoise().ready = 0;
    EXPECT_FALSE(removal.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));  // a flag unset
    core.GetDenoise().ready = 1;
    EXPECT_TRUE(removal.CreateOfflineProcess({kRate, 2, 1000}, SourceOf(x)));

    // Null attaches the process-wide core again.
    removal.SetDynamicNoiseRemoval(nullptr);
    EXPECT_EQ(removal.GetDynamicNoiseRemoval(), &DynamicNoiseRemovalCore::GetInstance());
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
    removal.SetParameter(4, 24.4f);
    removal.SetParameter(5, 9.5f);
    removal.SetParameter(6, 12.0f);
    removal.SetParameter(7, 150.6f);
    removal.SetParameter(10, 3.0f);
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
    EXPECT_FLOAT_EQ(removal.GetRenderSettings().gainDbOver20, 0.15f);
}

} // namespace
