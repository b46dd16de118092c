// dsp::CFillIn: a click in a sine filled in from the context around it, only the gap rewritten;
// the gaps it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zvaudiodsp/spectral/FillIn.h"

namespace {

// Samples of clean signal on each side of the gap. It is also where the gap begins, so the left
// context starts exactly at index 0.
constexpr int kContext = 256;

// 1 kHz at 48 kHz repeats every 48 samples, so each context holds a little over five periods.
std::vector<float> Sine(int length)
{
    std::vector<float> x(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        x[size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    return x;
}

/// dB of the largest difference over [first, end) against the sine's amplitude.
double ErrorDb(const std::vector<float>& a, const std::vector<float>& b, int first, int end)
{
    double worst = 0.0;
    for (int i = first; i < end; ++i)
        worst = std::max(worst, std::fabs(double(a[size_t(i)]) - double(b[size_t(i)])));
    // The floor of 1e-12 keeps a perfect match from taking the logarithm of zero. The -40 dB limit
    // used below means a largest error of 0.005.
    return 20.0 * std::log10(std::max(worst, 1e-12) / 0.5);
}

TEST(FillIn, AClickInASineIsFilledAndOnlyTheGapChanges)
{
    for (const int gap : {1, 40, 96, dsp::CFillIn::GetMaximumLength()}) {
        SCOPED_TRACE(gap);
        const std::vector<float> clean = Sine(gap + 2 * kContext);
        std::vector<float> damaged = clean;
        // The click exceeds the sine's peak of 0.5 by 0.4, so a gap left unfilled would score
        // about -2 dB or worse.
        for (int i = kContext; i < kContext + gap; ++i)
            damaged[size_t(i)] = (i % 2) ? 0.9f : -0.9f;
        dsp::CFillIn fill;
        ASSERT_TRUE(fill.Init(kContext, 0));
        ASSERT_TRUE(fill.FillInNow(kContext, kContext + gap, damaged.data(), nullptr, 0.0f, 100.0f, nullptr));
        EXPECT_LT(ErrorDb(damaged, clean, kContext, kContext + gap), -40.0);
        for (int i = 0; i < kContext; ++i) {
            ASSERT_EQ(damaged[size_t(i)], clean[size_t(i)]);
            ASSERT_EQ(damaged[size_t(kContext + gap + i)], clean[size_t(kContext + gap + i)]);
        }
    }
}

TEST(FillIn, GapsItCannotFillAreRefusedUnchanged)
{
    const int longest = dsp::CFillIn::GetMaximumLength();
    // Leaves full context around a gap one sample too long, so its length is the only reason to
    // refuse it.
    std::vector<float> x = Sine(longest + 1 + 2 * kContext);
    const std::vector<float> before = x;
    dsp::CFillIn fill;
    EXPECT_FALSE(fill.FillInNow(kContext, kContext + 10, x.data(), nullptr, 0.0f, 100.0f, nullptr)) << "before Init";
    EXPECT_FALSE(fill.Init(0, 0));
    ASSERT_TRUE(fill.Init(kContext, 0));
    EXPECT_FALSE(fill.FillInNow(kContext, kContext + longest + 1, x.data(), nullptr, 0.0f, 100.0f, nullptr));
    EXPECT_FALSE(fill.FillInNow(kContext, kContext, x.data(), nullptr, 0.0f, 100.0f, nullptr));
    // Starting one sample early leaves 255 samples before the gap, one short of the context.
    EXPECT_FALSE(fill.FillInNow(kContext - 1, kContext + 10, x.data(), nullptr, 0.0f, 100.0f, nullptr));
    EXPECT_FALSE(fill.FillInNow(kContext, kContext + 10, nullptr, nullptr, 0.0f, 100.0f, nullptr));
    EXPECT_EQ(x, before);
}

} // namespace
