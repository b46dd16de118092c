// A sequence's spectral selection read as two shares of the audio: which selections count, the
// share inside a band holding its tones and the share outside the rest, the two adding up to the
// audio, reads before 0 and past the end, and the attributes kept.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "AudioTestSignals.h"
#include "hbe/AudioSourceSequence.h"
#include "zvcore/threads/Threads.h"

namespace {

// Builds sequences of two known tones, selects a time range and a frequency band on them, and
// reads the audio back as an inside and an outside share. The tones lie on either side of the 4 to
// 12 kHz band, so measuring each tone in each share shows where it went. The range has to be set
// before the shares are read, since without one the whole audio counts as outside.
constexpr int kRate = 48000;

/// Two tones per channel: 1 kHz and 8 kHz.
boost::intrusive_ptr<hbe::AudioSourceSequence> Tones(int channels, int64_t length)
{
    std::vector<std::vector<float>> data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length)));
    std::vector<const float*> planes;
    for (int c = 0; c < channels; ++c) {
        // The channel number shifts the 1 kHz tone by c radians, so channels differ and a mix-up
        // between them shows in the sample comparisons. The two amplitudes of 0.3 sum to at most
        // 0.6, below full scale.
        for (int64_t i = 0; i < length; ++i)
            data[size_t(c)][size_t(i)] = float(0.3 * std::sin(2 * M_PI * 1000.0 * double(i) / kRate + c) +
                                               0.3 * std::sin(2 * M_PI * 8000.0 * double(i) / kRate));
        planes.push_back(data[size_t(c)].data());
    }
    auto sequence = hbe::AudioSourceSequence::CreateEmpty(u"tones", hbe::AudioFormat::CreateDefaultAudioFormat(channels, kRate));
    sequence->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, length, channels, planes.data(), kRate), false);
    return sequence;
}

/// The level of a tone of `hz` in the samples, dB of full scale (its amplitude by correlation).
double ToneDb(const std::vector<float>& x, int64_t from, int64_t to, double hz)
{
    // Correlating with both cosine and sine makes the result independent of the tone's phase. The
    // range must not be empty and should hold whole periods, so that other tones cancel: 24000
    // frames are 500 periods of 1 kHz and 4000 of 8 kHz. An amplitude of 0.3 gives about -10.5 dB,
    // and the added 1e-12 turns pure silence into -240 dB instead of a logarithm of zero.
    double re = 0.0, im = 0.0;
    for (int64_t i = from; i < to; ++i) {
        re += x[size_t(i)] * std::cos(2 * M_PI * hz * double(i) / kRate);
        im += x[size_t(i)] * std::sin(2 * M_PI * hz * double(i) / kRate);
    }
    return 20.0 * std::log10(2.0 * std::hypot(re, im) / double(to - from) + 1e-12);
}

class SequenceSpectralSelection : public ::testing::Test {
protected:
    void SetUp() override { zvcore::threads::RegisterMainThread(); }
};

TEST_F(SequenceSpectralSelection, OnlyARangeWithAPartialBandInsideNyquistCounts)
{
    const auto sequence = Tones(1, 1000);
    EXPECT_FALSE(sequence->HasValidSpectralSelection()) << "no range";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Half of 48000 is 24000, the highest edge allowed. A band may touch 0 or 24000 but not both,
    // as the full band selects nothing in particular. NaN compares false with everything, so a
    // check that only rejects low >= high would let it through.
    const struct {
        int64_t length;
        double low, high;
        bool valid;
    } rows[] = {
        {100, 2400.0, 4800.0, true}, {100, 0.0, 4800.0, true},  {100, 2400.0, 24000.0, true},
        {100, 0.0, 24000.0, false},  {0, 2400.0, 4800.0, false}, {-5, 2400.0, 4800.0, false},
        {100, -1.0, 4800.0, false},  {100, 2400.0, 24001.0, false}, {100, 4800.0, 2400.0, false},
        {100, 4800.0, 4800.0, false}, {100, nan, 4800.0, false},  {100, 2400.0, nan, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.length << " " << row.low << " " << row.high);
        // The same sequence serves every row, so a refused range must also not leave the valid one
        // of an earlier row in force.
        sequence->SetSpecEditRange(10, row.length, row.low, row.high);
        EXPECT_EQ(sequence->HasValidSpectralSelection(), row.valid);
    }
}

TEST_F(SequenceSpectralSelection, TheSharesSplitTheBandAndAddUpToTheAudio)
{
    const int64_t length = 48000;
    const auto sequence = Tones(2, length);
    sequence->SetSpecEditRange(0, length, 4000.0, 12000.0);
    // The read stays 12000 frames away from both ends of the selected range, clear of any effect
    // the edges have on the levels.
    const int64_t from = 12000, count = 24000;
    std::vector<std::vector<float>> inside(2, std::vector<float>(size_t(count))), outside = inside, audio = inside;
    float* in[] = {inside[0].data(), inside[1].data()};
    float* out[] = {outside[0].data(), outside[1].data()};
    float* all[] = {audio[0].data(), audio[1].data()};
    ASSERT_TRUE(sequence->GetSpectralAudioData(from, count, in, out));
    ASSERT_TRUE(sequence->GetAudioData(from, count, 2, all, false));
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        for (int64_t i = 0; i < count; ++i)
            ASSERT_NEAR(inside[size_t(c)][size_t(i)] + outside[size_t(c)][size_t(i)], audio[size_t(c)][size_t(i)], 1e-6);
        EXPECT_NEAR(ToneDb(inside[size_t(c)], 0, count, 8000.0), 20 * std::log10(0.3), 0.1);
        EXPECT_LT(ToneDb(inside[size_t(c)], 0, count, 1000.0), -80.0);
        EXPECT_NEAR(ToneDb(outside[size_t(c)], 0, count, 1000.0), 20 * std::log10(0.3), 0.1);
        EXPECT_LT(ToneDb(outside[size_t(c)], 0, count, 8000.0), -80.0);
    }
    // Without a selection nothing is inside.
    sequence->ClearSpecEditRange();
    ASSERT_TRUE(sequence->GetSpectralAudioData(from, count, in, out));
    // The buffers still hold the shares of the previous read, so these exact comparisons also
    // prove that both were written again.
    EXPECT_EQ(inside[0], std::vector<float>(size_t(count), 0.0f));
    EXPECT_EQ(outside[1], audio[1]);
}

TEST_F(SequenceSpectralSelection, OutsideTheSequenceIsSilenceAndBadArgumentsAreRefused)
{
    const auto sequence = Tones(1, 4800);
    sequence->SetSpecEditRange(0, 4800, 4000.0, 12000.0);
    // Filling with 1.0 makes silence something the read has to write, not something the buffers
    // began with.
    std::vector<float> inside(2000, 1.0f), outside(2000, 1.0f);
    float* in[] = {inside.data()};
    float* out[] = {outside.data()};
    // This covers frames -3000 to -1001, ending well before the sequence starts.
    ASSERT_TRUE(sequence->GetSpectralAudioData(-3000, 2000, in, out));
    EXPECT_EQ(inside, std::vector<float>(2000, 0.0f));
    for (float x : outside)
        ASSERT_NEAR(x, 0.0f, 1e-6);
    // Past the end the shares add up to silence; the band's share of the audio's last frame rings
    // out into it, quietly.
    ASSERT_TRUE(sequence->GetSpectralAudioData(5000, 2000, in, out));
    for (size_t i = 0; i < inside.size(); ++i) {
        ASSERT_NEAR(inside[i] + outside[i], 0.0f, 1e-6);
        ASSERT_LT(std::fabs(inside[i]), 1e-3f);
    }
    // The outside share is optional, while the inside one needs both its array and a buffer for
    // the channel, as the refusals below show.
    ASSERT_TRUE(sequence->GetSpectralAudioData(0, 10, in, nullptr));
    EXPECT_FALSE(sequence->GetSpectralAudioData(0, -1, in, out));
    EXPECT_FALSE(sequence->GetSpectralAudioData(0, 10, nullptr, out));
    float* none[] = {nullptr};
    EXPECT_FALSE(sequence->GetSpectralAudioData(0, 10, none, out));
}

TEST_F(SequenceSpectralSelection, AttributesAreKept)
{
    const auto sequence = Tones(1, 10);
    sequence->SetSpectralAttributes(512, hbe::spectral::kFFTWindowType_Blackman, 1.0);
    // The starting values differ from those set, so a getter that leaves its arguments alone
    // fails.
    unsigned int size = 0;
    hbe::spectral::FFTWindowType window = hbe::spectral::kFFTWindowType_Rectangular;
    double overlap = 0.0;
    sequence->GetSpectralAttributes(size, window, overlap);
    EXPECT_EQ(size, 512u);
    // Comparing with the number pins the enumerator's value, so reordering the enum fails here
    // even though the round trip still works.
    EXPECT_EQ(int(window), 5);
    EXPECT_EQ(overlap, 1.0);
}

} // namespace
