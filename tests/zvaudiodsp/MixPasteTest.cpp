/*
 * Runs MixPaste over known signals and compares the output with values worked out by hand, then
 * checks the helpers that give the paste length and the crossfade length. Most tests go through
 * MixInChunks, which cuts the range into pieces and hands each one over with its position in the
 * whole paste. The fades and the bounds checks depend on that position, so the result must be the
 * same however the range is cut.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "zvaudiodsp/MixPaste.h"

using namespace dsp;

namespace {

// Each value comes from its index, not from a running sum, so rounding does not build up. With a
// nonzero step neighbouring samples differ, so audio read one sample off shows up in the
// comparison.
std::vector<float> Ramp(size_t n, float from, float step)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = from + step * float(i);
    return x;
}

// The mix of a whole range the way an operation cuts it: chunks of `chunk` samples, the copied
// audio read from offset modulo its length (a chunk never straddles a loop boundary), existing
// audio only as far as the file goes.
std::vector<float> MixInChunks(const MixPasteParams& params, const std::vector<float>& existing,
                               const std::vector<float>& copied, size_t chunk)
{
    std::vector<float> out(size_t(params.length));
    // Each pass advances by at least one sample as long as `chunk` and the copy are not empty; a
    // `chunk` of 0 would loop forever and an empty copy would divide by zero.
    for (int64_t at = 0; at < params.length;) {
        const int64_t inCopy = at % int64_t(copied.size());
        int64_t n = std::min<int64_t>({int64_t(chunk), params.length - at, int64_t(copied.size()) - inCopy});
        const float* e = nullptr;
        // The cut at the end of the existing audio keeps a chunk from being half backed by the
        // file; past it `e` stays null and stands for silence. With 500 existing samples, a copy
        // of 300 and chunks of 128, the pieces start at 0, 128, 256, 300, 428 and 500.
        if (at < int64_t(existing.size())) {
            n = std::min<int64_t>(n, int64_t(existing.size()) - at);
            e = existing.data() + at;
        }
        MixPaste(params, at, e, copied.data() + inCopy, out.data() + at, size_t(n));
        at += n;
    }
    return out;
}

} // namespace

TEST(MixPaste, EachModeWithoutCrossfade)
{
    // Both ramps cross zero, from -0.5 to 0.4975 and from 0.3 to -0.1389, so the sign handling of
    // modulation and inversion is exercised too.
    const std::vector<float> existing = Ramp(400, -0.5f, 0.0025f);
    const std::vector<float> copied = Ramp(400, 0.3f, -0.0011f);
    struct Case {
        int mode;
        bool invert;
        float (*expected)(float e, float c); // with copied volume 0.5 and existing volume 2
    };
    const Case cases[] = {
        {kMixPasteMode_Insert, false, [](float, float c) { return 0.5f * c; }},
        {kMixPasteMode_Overlap, false, [](float e, float c) { return 2 * e + 0.5f * c; }},
        {kMixPasteMode_Overlap, true, [](float e, float c) { return 2 * e - 0.5f * c; }},
        {kMixPasteMode_Overwrite, false, [](float, float c) { return 0.5f * c; }},
        {kMixPasteMode_Overwrite, true, [](float, float c) { return -0.5f * c; }},
        {kMixPasteMode_Modulate, false, [](float e, float c) { return 2 * e * 0.5f * c; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " invert " << c.invert);
        // No crossfade here (the last value is 0), so the plain formula must hold from the first
        // sample to the last.
        MixPasteParams params{0.5, 2.0, c.invert, c.mode, 400, 0};
        const auto out = MixInChunks(params, existing, copied, 64);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], c.expected(existing[i], copied[i])) << i;
    }
}

TEST(MixPaste, CrossfadesJoinTheExistingAudioAtBothEnds)
{
    const std::vector<float> existing(1000, 0.8f);
    const std::vector<float> copied(1000, 0.2f);
    // 2.5 ms at 40000 Hz is 100 samples, well below the cap of half the length.
    const int64_t fade = GetMixPasteCrossfadeLength(true, 2.5, 40000, 1000);
    ASSERT_EQ(fade, 100);
    struct Case {
        int mode;
        float middle; // the full mix, with both volumes at 1
        // Insert fades from silence, since at its edges no existing audio plays underneath; the
        // other modes fade from the existing 0.8.
        float outside; // what the edges blend from
    };
    const Case cases[] = {
        {kMixPasteMode_Insert, 0.2f, 0.0f},
        {kMixPasteMode_Overlap, 1.0f, 0.8f},
        {kMixPasteMode_Overwrite, 0.2f, 0.8f},
        {kMixPasteMode_Modulate, 0.16f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        const MixPasteParams params{1.0, 1.0, false, c.mode, 1000, fade};
        // 37 does not divide 100, so the end of the fade-in falls inside the chunk from 74 to 111,
        // and the last chunk holds a single sample.
        const auto out = MixInChunks(params, existing, copied, 37);
        // The fade is linear and takes its gain at the middle of each sample, (i + 0.5) / 100. For
        // overlap the first sample is 0.8 * 0.995 + 1.0 * 0.005 = 0.801.
        auto expected = [&](double g) { return float(c.outside * (1 - g) + c.middle * g); };
        EXPECT_NEAR(out[0], expected(0.5 / 100), 1e-6);
        EXPECT_NEAR(out[49], expected(0.495), 1e-6);
        EXPECT_NEAR(out[99], expected(99.5 / 100), 1e-6);
        EXPECT_FLOAT_EQ(out[100], c.middle);
        EXPECT_FLOAT_EQ(out[899], c.middle);
        EXPECT_NEAR(out[900], expected(99.5 / 100), 1e-6);
        EXPECT_NEAR(out[999], expected(0.5 / 100), 1e-6);
        // The fade-out must mirror the fade-in sample for sample.
        for (size_t i = 0; i < 500; ++i)
            ASSERT_NEAR(out[i], out[999 - i], 1e-6) << i;
    }
}

TEST(MixPaste, LoopsRepeatTheCopyAndTheFileEndIsSilence)
{
    const std::vector<float> copied = Ramp(300, 0.1f, 0.001f);
    const std::vector<float> existing = Ramp(500, 0.5f, -0.0005f); // the file ends 500 samples in
    const MixPasteParams params{1.0, 1.0, true, kMixPasteMode_Overlap, GetMixPasteLength(300, 3), 0};
    ASSERT_EQ(params.length, 900);
    // The chunk of 900 is still cut where the copy restarts and where the file ends, into pieces
    // of 300, 200, 100 and 300.
    for (size_t chunk : {size_t(1), size_t(128), size_t(900)}) {
        SCOPED_TRACE(chunk);
        const auto out = MixInChunks(params, existing, copied, chunk);
        for (size_t i = 0; i < 900; ++i) {
            const float e = i < 500 ? existing[i] : 0.0f;
            ASSERT_FLOAT_EQ(out[i], e - copied[i % 300]) << i;
        }
    }
}

TEST(MixPaste, LengthsAndBadArguments)
{
    EXPECT_EQ(GetMixPasteLength(300, 3), 900);
    // A loop count of 0 still pastes the copy once.
    EXPECT_EQ(GetMixPasteLength(300, 0), 300);
    EXPECT_EQ(GetMixPasteLength(0, 5), 0);
    // 10 ms at 48000 Hz. The cap in the next check keeps the fade-in and fade-out from
    // overlapping.
    EXPECT_EQ(GetMixPasteCrossfadeLength(true, 10, 48000, 100000), 480);
    EXPECT_EQ(GetMixPasteCrossfadeLength(true, 10, 48000, 301), 150); // at most half
    EXPECT_EQ(GetMixPasteCrossfadeLength(false, 10, 48000, 100000), 0);
    EXPECT_EQ(GetMixPasteCrossfadeLength(true, -3, 48000, 100000), 0);

    std::vector<float> out(10);
    // In turn: a mode outside the known ones, a range running from 5 to 15 in a paste of 10, and
    // two fades of 6 that do not fit into 10 samples.
    EXPECT_THROW(MixPaste({1, 1, false, 4, 10, 0}, 0, nullptr, nullptr, out.data(), 10), std::invalid_argument);
    EXPECT_THROW(MixPaste({1, 1, false, 1, 10, 0}, 5, nullptr, nullptr, out.data(), 10), std::invalid_argument);
    EXPECT_THROW(MixPaste({1, 1, false, 1, 10, 6}, 0, nullptr, nullptr, out.data(), 10), std::invalid_argument);
    // Silence in, silence out.
    MixPaste({1, 1, false, kMixPasteMode_Overlap, 10, 2}, 0, nullptr, nullptr, out.data(), 10);
    EXPECT_EQ(out, std::vector<float>(10, 0.0f));
}
