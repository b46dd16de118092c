/*
 * Checks the two noise models, the print for noise reduction and the sound model for sound
 * removal, from learning through to their byte form. Capture runs seeded noise through a
 * registered analyzer, and the tests copy its result into an engine and ask the engine what it now
 * holds. A capture follows a fixed order: Save, SetSampleRate, copy, CopyCaptureResult, then
 * CleanUp to complete it or Restore to go back. The two capture tests work on the process-wide
 * engines, so what they leave there outlives them, while the byte tests use engines of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/denoise/CDenoise.h"
#include "zvaudiodsp/DSPRegistry.h"
#include "zvaudiodsp/denoise/CaptureNoisePrint.h"
#include "zvaudiodsp/dnz/DNZNoisePrint.h"

namespace {

// Zero-mean Gaussian samples whose standard deviation is the rms asked for. The generator starts
// from the given seed on each call, so the same arguments give the same samples again and two
// captures can be compared.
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
    // EXPECT_TRUE only records a failure and carries on, so an unknown analyzer name has to leave
    // here before the pointer is used. Callers then see null.
    if (!analyzer)
        return nullptr;
    EXPECT_TRUE(analyzer->Initialize(2, rate));
    const auto left = Noise(size_t(rate), rms, 1u), right = Noise(size_t(rate), rms, 2u);
    // One second goes in as blocks of up to 10000 samples. At 48000 that is four full blocks and
    // one of 8000, at 44100 the last one has 4100; the minimum keeps that last block from reading
    // past the vectors.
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
    // Only the second channel is marked although the print holds two. This engine hands the mask
    // back as it was given and keeps both channels; the sound model below treats such a mask
    // differently.
    const std::vector<int> mask = {0, 1};
    component.CopyCaptureResult(mask.data(), int(mask.size()));
    component.CleanUp();
    EXPECT_FALSE(component.HasSavedPrint());
    EXPECT_EQ(component.GetCaptureChannelMask(), mask);
    ASSERT_EQ(component.GetDenoise().channels, 2);
    // One bin serves as a witness for the whole print. The second capture is ten times quieter, so
    // its power is about a hundred times lower, and an exact match after Restore can only come
    // from the first print.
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
    // Needs a shared core that no earlier test in the process has left with a usable model.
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
    // The length counts values, and a model is made of whole spectra, so it has to be a multiple
    // of kBins. Zero would mean an empty model, and the upper bound allows at most kMaxSpectra
    // spectra.
    const int64_t length = dsp::dnz::ModelLength(model, 2);
    EXPECT_EQ(length % dsp::dnz::kBins, 0);
    EXPECT_GT(length, 0);
    EXPECT_LE(length, int64_t(dsp::dnz::kBins) * dsp::dnz::kMaxSpectra);
    for (const auto& channel : model.channel)
        EXPECT_EQ(int64_t(channel.bins) * channel.spectra, int64_t(channel.values.size()));

    // A capture at a rate other than the one announced is learned but never ready.
    core.Save();
    // The print was learned at 48000 but 44100 is announced. The two checks that follow show that
    // neither the announced rate nor the learned one makes such a model usable.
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
    // One marked entry against a model of two channels. The rate is right this time, so the mask
    // alone is what keeps the model from being ready.
    const std::vector<int> one = {0, 1};
    core.CopyCaptureResult(one.data(), 2);
    core.CleanUp();
    EXPECT_FALSE(dsp::dnz::IsUsableForSoundRemoval(core.GetDenoise(), 2, 48000));
}

// The bytes form of a print, as a favorite carries it ------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
// The buffer must already reach at least four bytes past `at`, since nothing is resized here.
void PutU32(Bytes& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = std::uint8_t(v >> (8 * i));
}

void PutFloat(Bytes& b, size_t at, float f)
{
    // Copying the bytes gives the float's bit pattern without reading it through a pointer of
    // another type. -1.0f is 0xBF800000 and is stored as 00 00 80 BF.
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(b, at, bits);
}

// Both engines' print as bytes, learned from two channels of noise at `rate`.
Bytes DenoiseBytes(int rate)
{
    // Neither a mask nor a rate is set on this engine: a copied print is enough for
    // GetProfileSettings to succeed. It is local, so the process-wide engine is not touched.
    hvc::components::denoise::CDenoise engine;
    auto analyzer = Capture(dsp::denoise::kCaptureNoisePrintName, 0.1, rate);
    EXPECT_TRUE(dsp::denoise::CopyDenoise(engine.GetDenoise(),
                                          dynamic_cast<dsp::denoise::CaptureNoisePrint&>(*analyzer).GetParam(), false));
    Bytes bytes;
    EXPECT_TRUE(engine.GetProfileSettings(bytes));
    return bytes;
}

Bytes SoundModelBytes(int rate)
{
    // This core never completes its capture, so its model is only copied. The test below still
    // finds the model usable after reading the bytes back, so readiness does not depend on the
    // core that wrote them.
    hvc::components::DynamicNoiseRemovalCore core;
    auto analyzer = Capture(dsp::dnz::kDNZNoisePrintName, 0.05, rate);
    EXPECT_TRUE(dsp::dnz::CopyDenoise(core.GetDenoise(), dynamic_cast<dsp::dnz::DNZNoisePrint&>(*analyzer).GetParam(),
                                      false));
    Bytes bytes;
    EXPECT_TRUE(core.GetProfileSettings(bytes));
    return bytes;
}

TEST(NoisePrintBytes, ReadBackToTheSamePrintRateAndChannels)
{
    hvc::components::denoise::CDenoise engine;
    Bytes none;
    EXPECT_FALSE(engine.GetProfileSettings(none)); // nothing captured
    EXPECT_EQ(engine.GetChannelCount(), 0);
    const Bytes bytes = DenoiseBytes(44100);
    ASSERT_TRUE(engine.SetProfileSettings(bytes.data(), bytes.size()));
    EXPECT_EQ(engine.GetSampleRate(), 44100);
    EXPECT_EQ(engine.GetChannelCount(), 2);
    EXPECT_EQ(engine.GetCaptureChannelMask(), (std::vector<int>{1, 1}));
    Bytes again;
    ASSERT_TRUE(engine.GetProfileSettings(again));
    // Equal bytes after a read and a write show that nothing is lost or reordered on the way,
    // which a comparison of rate and channel count alone would not.
    EXPECT_EQ(again, bytes);

    // The sound model too, ready for a sound removal at once.
    hvc::components::DynamicNoiseRemovalCore core;
    EXPECT_FALSE(core.GetProfileSettings(none));
    const Bytes model = SoundModelBytes(48000);
    ASSERT_TRUE(core.SetProfileSettings(model.data(), model.size()));
    EXPECT_EQ(core.GetSampleRate(), 48000);
    EXPECT_EQ(core.GetChannelCount(), 2);
    EXPECT_TRUE(dsp::dnz::IsUsableForSoundRemoval(core.GetDenoise(), 2, 48000));
    ASSERT_TRUE(core.GetProfileSettings(again));
    EXPECT_EQ(again, model);

    // The file name is kept as given; a print from bytes does not change it.
    engine.SetFileName("hum.fft");
    ASSERT_TRUE(engine.SetProfileSettings(bytes.data(), bytes.size()));
    EXPECT_EQ(engine.GetFileName(), "hum.fft");
}

// Damaged bytes are refused before anything is allocated, and the engine keeps its print.
TEST(NoisePrintBytes, DamagedBytesAreRefusedAndThePrintStays)
{
    using Damage = std::function<void(Bytes&)>;
    // Damage that applies to both formats, since they share their start: the tag first, then
    // 32-bit fields for version at 4, rate at 8, channel count at 12 and bin count at 16. The last
    // four bytes are a power value in both, hence `b.size() - 4`. A change to that layout has to
    // be followed here, or a row will damage something other than its name says.
    const struct {
        const char* name;
        Damage damage;
    } common[] = {
        {"no bytes", [](Bytes& b) { b.clear(); }},
        {"another tag", [](Bytes& b) { b[0] = 'X'; }},
        {"another version", [](Bytes& b) { PutU32(b, 4, 2); }},
        {"a rate of 0", [](Bytes& b) { PutU32(b, 8, 0); }},
        {"a rate out of range", [](Bytes& b) { PutU32(b, 8, 0xFFFFFFFFu); }},
        {"no channel", [](Bytes& b) { PutU32(b, 12, 0); }},
        {"a forged channel count", [](Bytes& b) { PutU32(b, 12, 200); }},
        {"a huge channel count", [](Bytes& b) { PutU32(b, 12, 0xFFFFFFFFu); }},
        {"a forged bin count", [](Bytes& b) { PutU32(b, 16, 0x40000000u); }},
        {"cut short by a byte", [](Bytes& b) { b.pop_back(); }},
        {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"a byte too many", [](Bytes& b) { b.push_back(0); }},
        {"a power that is no number", [](Bytes& b) { PutFloat(b, b.size() - 4, std::numeric_limits<float>::quiet_NaN()); }},
        {"a negative power", [](Bytes& b) { PutFloat(b, b.size() - 4, -1.0f); }},
    };
    // From byte 20 on the formats differ: the print has its count of averaged frames there, the
    // sound model its spectra counts. Hence one list for each.
    const struct {
        const char* name;
        Damage damage;
    } denoiseOnly[] = {
        {"no frames averaged", [](Bytes& b) { std::memset(b.data() + 20, 0, 8); }},
    }, modelOnly[] = {
        {"no spectrum", [](Bytes& b) { PutU32(b, 20, 0); }},
        {"too many spectra", [](Bytes& b) { PutU32(b, 20, std::uint32_t(dsp::dnz::kMaxSpectra + 1)); }},
        {"a forged spectra count", [](Bytes& b) { PutU32(b, 24, 0xFFFFFFFFu); }},
    };

    const Bytes print = DenoiseBytes(44100);
    hvc::components::denoise::CDenoise engine;
    ASSERT_TRUE(engine.SetProfileSettings(print.data(), print.size()));
    // Each row damages a fresh copy, but the engine is the same one throughout, so it must come
    // through every refusal unchanged. The trace puts the row's name into a failure message, and a
    // failed ASSERT leaves only this lambda, so the remaining rows still run.
    auto checkPrint = [&](const char* name, const Damage& damage) {
        SCOPED_TRACE(name);
        Bytes damaged = print;
        damage(damaged);
        EXPECT_FALSE(engine.SetProfileSettings(damaged.data(), damaged.size()));
        Bytes kept;
        ASSERT_TRUE(engine.GetProfileSettings(kept));
        EXPECT_EQ(kept, print);
    };
    for (const auto& c : common)
        checkPrint(c.name, c.damage);
    for (const auto& c : denoiseOnly)
        checkPrint(c.name, c.damage);
    EXPECT_FALSE(engine.SetProfileSettings(nullptr, print.size()));

    const Bytes model = SoundModelBytes(48000);
    hvc::components::DynamicNoiseRemovalCore core;
    ASSERT_TRUE(core.SetProfileSettings(model.data(), model.size()));
    auto checkModel = [&](const char* name, const Damage& damage) {
        SCOPED_TRACE(name);
        Bytes damaged = model;
        damage(damaged);
        EXPECT_FALSE(core.SetProfileSettings(damaged.data(), damaged.size()));
        Bytes kept;
        ASSERT_TRUE(core.GetProfileSettings(kept));
        EXPECT_EQ(kept, model);
    };
    for (const auto& c : common)
        checkModel(c.name, c.damage);
    for (const auto& c : modelOnly)
        checkModel(c.name, c.damage);
    // One engine's bytes are not the other's.
    EXPECT_FALSE(core.SetProfileSettings(print.data(), print.size()));
    EXPECT_FALSE(engine.SetProfileSettings(model.data(), model.size()));
}

} // namespace
