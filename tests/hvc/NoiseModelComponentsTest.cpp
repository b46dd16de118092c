#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/denoise/CDenoise.h"
#include "zvaudiodsp/DSPRegistry.h"
#include "zvaudiodsp/denoise/CaptureNoisePrint.h"
#include "zvaudiodsp/dnz/DNZNoisePrint.h"

namespace {

std::vector<float> Noise(size_t count, double rms, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> d(0.0, rms);
    std::vector<float> x(count);
    for (auto& v : x)
        v = float(d(generator));
    return x;
}

// Runs a registered analyzer over two channels of noise, as the back end's scan does.
std::unique_ptr<dsp::DSPAnalyzer> Capture(const char* name, double rms, int rate)
{
    auto analyzer = dsp::CreateAnalyzer(name);
    EXPECT_TRUE(analyzer);
    if (!analyzer)
        return nullptr;
    EXPECT_TRUE(analyzer->Initialize(2, rate));
    const auto left = Noise(size_t(rate), rms, 1u), right = Noise(size_t(rate), rms, 2u);
    for (size_t at = 0; at < left.size(); at += 10000) {
        const float* channels[] = {left.data() + at, right.data() + at};
        EXPECT_TRUE(analyzer->Process(channels, int64_t(std::min<size_t>(10000, left.size() - at))));
    }
    EXPECT_TRUE(analyzer->Finish());
    return analyzer;
}

TEST(CDenoise, ACaptureReplacesThePrintAndAFailedOneRestoresTheOldPrint)
{
    auto& component = hvc::components::denoise::GetInstance();
    EXPECT_EQ(&component, &hvc::components::denoise::GetInstance());

    // A first capture, completed as a document completes it.
    component.Save();
    component.SetSampleRate(48000);
    auto first = Capture(dsp::denoise::kCaptureNoisePrintName, 0.1, 48000);
    auto* capture = dynamic_cast<dsp::denoise::CaptureNoisePrint*>(first.get());
    ASSERT_TRUE(capture);
    ASSERT_TRUE(dsp::denoise::CopyDenoise(component.GetDenoise(), capture->GetParam(), false));
    const std::vector<int> mask = {0, 1};
    component.CopyCaptureResult(mask.data(), int(mask.size()));
    component.CleanUp();
    EXPECT_FALSE(component.HasSavedPrint());
    EXPECT_EQ(component.GetCaptureChannelMask(), mask);
    ASSERT_EQ(component.GetDenoise().channels, 2);
    const float firstLevel = component.GetDenoise().noisePrint[0][500];

    // A second capture that is cancelled: the first print comes back untouched.
    component.Save();
    component.SetSampleRate(44100);
    auto second = Capture(dsp::denoise::kCaptureNoisePrintName, 0.01, 44100);
    dsp::denoise::CopyDenoise(component.GetDenoise(),
                              dynamic_cast<dsp::denoise::CaptureNoisePrint&>(*second).GetParam(), false);
    const int other = 1;
    component.CopyCaptureResult(&other, 1);
    ASSERT_TRUE(component.Restore());
    EXPECT_EQ(component.GetDenoise().sampleRate, 48000);
    EXPECT_EQ(component.GetDenoise().noisePrint[0][500], firstLevel);
    EXPECT_EQ(component.GetCaptureChannelMask(), mask);
    EXPECT_FALSE(component.Restore()); // nothing kept any more
}

TEST(DynamicNoiseRemovalCore, OnlyACompletedCapturePassesTheSoundRemovalCheck)
{
    auto& core = hvc::components::DynamicNoiseRemovalCore::GetInstance();
    EXPECT_EQ(&core, &hvc::components::DynamicNoiseRemovalCore::GetInstance());
    EXPECT_FALSE(dsp::dnz::IsUsableForSoundRemoval(core.GetDenoise(), 2, 48000)); // nothing learned

    core.Save();
    core.SetSampleRate(48000);
    auto analyzer = Capture(dsp::dnz::kDNZNoisePrintName, 0.05, 48000);
    auto* print = dynamic_cast<dsp::dnz::DNZNoisePrint*>(analyzer.get());
    ASSERT_TRUE(print);
    ASSERT_TRUE(dsp::dnz::CopyDenoise(core.GetDenoise(), print->GetParam(), false));
    // Copied but not yet completed: not usable.
    EXPECT_FALSE(dsp::dnz::IsUsableForSoundRemoval(core.GetDenoise(), 2, 48000));
    // As a scan gives it: one entry per channel of the document, set for the channels learned from.
    const std::vector<int> mask = {1, 1};
    core.CopyCaptureResult(mask.data(), 2);
    core.CleanUp();

    const dsp::dnz::DNZDENOISE& model = core.GetDenoise();
    EXPECT_TRUE(model.learned && model.ready);
    EXPECT_EQ(model.channels, 2);
    EXPECT_EQ(model.sampleRate, 48000);
    EXPECT_TRUE(dsp::dnz::IsUsableForSoundRemoval(model, 2, 48000));
    EXPECT_FALSE(dsp::dnz::IsUsableForSoundRemoval(model, 1, 48000)); // another channel count
    EXPECT_FALSE(dsp::dnz::IsUsableForSoundRemoval(model, 2, 44100)); // another rate
    const int64_t length = dsp::dnz::ModelLength(model, 2);
    EXPECT_EQ(length % dsp::dnz::kBins, 0);
    EXPECT_GT(length, 0);
    EXPECT_LE(length, int64_t(dsp::dnz::kBins) * dsp::dnz::kMaxSpectra);
    for (const auto& channel : model.channel)
        EXPECT_EQ(int64_t(channel.bins) * channel.spectra, int64_t(channel.values.size()));

    // A capture at a rate other than the one announced is learned but never ready.
    core.Save();
    core.SetSampleRate(44100);
    ASSERT_TRUE(dsp::dnz::CopyDenoise(core.GetDenoise(), print->GetParam(), false));
    core.CopyCaptureResult(mask.data(), 2);
    core.CleanUp();
    EXPECT_FALSE(dsp::dnz::IsUsableForSoundRemoval(core.GetDenoise(), 2, 48000));
    EXPECT_FALSE(dsp::dnz::IsUsableForSoundRemoval(core.GetDenoise(), 2, 44100));

    // A mask that marks fewer channels than the model holds never makes it ready.
    core.Save();
    core.SetSampleRate(48000);
    ASSERT_TRUE(dsp::dnz::CopyDenoise(core.GetDenoise(), print->GetParam(), false));
    const std::vector<int> one = {0, 1};
    core.CopyCaptureResult(one.data(), 2);
    core.CleanUp();
    EXPECT_FALSE(dsp::dnz::IsUsableForSoundRemoval(core.GetDenoise(), 2, 48000));
}

} // namespace
