// Selection edges moved to zero crossings: sines, DC, silence, two channels and the ends.

#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSignals.h"
#include "hbe/AudioSourceSequence.h"

using namespace hbe;

namespace {

constexpr int kRate = 48000; // 100 ms: 4800 samples

// Channel c of the sequence holds f(c, i).
template <typename F>
boost::intrusive_ptr<AudioSourceSequence> Make(int channels, int64_t length, F f)
{
    std::vector<std::vector<float>> data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length)));
    std::vector<const float*> planes;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < length; ++i)
            data[size_t(c)][size_t(i)] = f(c, i);
        planes.push_back(data[size_t(c)].data());
    }
    auto seq = AudioSourceSequence::CreateEmpty(u"z", AudioFormat::CreateDefaultAudioFormat(channels, kRate));
    seq->AddAudio(CreateAudioSelectionFromBuffers(0, length, channels, planes.data(), kRate), false);
    return seq;
}

AudioSourceChannelGroup Group(const AudioSourceSequence& seq, std::vector<int> channels)
{
    return seq.GetAudioSourceChannelGroup(channels);
}

// A sine of 100 samples' period starting at 0: it crosses zero every 50 samples.
float Sine(int, int64_t i) { return float(std::sin(2.0 * M_PI * double(i) / 100.0 + 0.01)); }

} // namespace

TEST(ZeroCrossings, EdgesMoveToTheNearestSignChangeAsTheFlagAndModeSay)
{
    auto seq = Make(1, 48000, Sine);
    const auto mono = Group(*seq, {0});
    // With the phase offset, the sine changes sign between samples 49 and 50, 99 and 100, ...
    struct Row {
        const char* name;
        bool inward;
        int mode;
        int64_t left, right;
        int64_t expectLeft, expectRight;
        bool moved;
    } rows[] = {
        {"both, nearest", false, 0, 1010, 2090, 1000, 2100, true},
        {"left only", false, 1, 1010, 2090, 1000, 2090, true},
        {"right only", false, 2, 1010, 2090, 1010, 2100, true},
        {"inward", true, 0, 1010, 2090, 1050, 2050, true},
        {"already on crossings", false, 0, 1000, 2050, 1000, 2050, false},
        {"a bare position", false, 0, 1230, 1230, 1250, 1250, true},
        {"a bare position inward", true, 0, 1230, 1230, 1230, 1230, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int64_t left = r.left, right = r.right;
        EXPECT_EQ(seq->FindZeroCrossingAdjust(r.inward, r.mode, left, right, mono), r.moved);
        EXPECT_EQ(left, r.expectLeft);
        EXPECT_EQ(right, r.expectRight);
    }
}

TEST(ZeroCrossings, DCAndSilenceLeaveTheEdgesAloneButTheEndsOfTheAudioAreCrossings)
{
    auto dc = Make(1, 48000, [](int, int64_t) { return 0.25f; });
    auto silence = Make(1, 48000, [](int, int64_t) { return 0.0f; });
    for (const auto& seq : {dc, silence}) {
        int64_t left = 10000, right = 20000;
        EXPECT_FALSE(seq->FindZeroCrossingAdjust(false, 0, left, right, Group(*seq, {0})));
        EXPECT_EQ(std::make_pair(left, right), std::make_pair(int64_t(10000), int64_t(20000)));
    }
    // Within 100 ms of either end, DC meets a crossing there.
    int64_t left = 3000, right = 46000;
    EXPECT_TRUE(dc->FindZeroCrossingAdjust(false, 0, left, right, Group(*dc, {0})));
    EXPECT_EQ(std::make_pair(left, right), std::make_pair(int64_t(0), int64_t(48000)));
    // An edge beyond the audio is refused.
    left = 0;
    right = 48001;
    EXPECT_FALSE(dc->FindZeroCrossingAdjust(false, 0, left, right, Group(*dc, {0})));
    EXPECT_EQ(right, 48001);
}

TEST(ZeroCrossings, TwoChannelsMeetWhereTheLouderIsQuietest)
{
    // Sines of two periods: they never cross zero at one place; the edge goes where the louder of
    // the two is smallest.
    auto seq = Make(2, 48000, [](int c, int64_t i) {
        return float(std::sin(2.0 * M_PI * double(i) / (c == 0 ? 100.0 : 137.0) + 0.3));
    });
    const std::vector<float> l = hbetest::Samples(*seq, 0), r = hbetest::Samples(*seq, 1);
    int64_t left = 20000, right = 30000;
    ASSERT_TRUE(seq->FindZeroCrossingAdjust(false, 1, left, right, Group(*seq, {0, 1})));
    float best = INFINITY;
    int64_t where = -1;
    for (int64_t q = 20000 - 4800; q <= 20000 + 4800; ++q) {
        const float level = std::max(std::fabs(l[size_t(q)]), std::fabs(r[size_t(q)]));
        if (level < best || (level == best && std::llabs(q - 20000) < std::llabs(where - 20000))) {
            best = level;
            where = q;
        }
    }
    EXPECT_EQ(left, where);
    EXPECT_EQ(right, 30000);

    // One or two channels only.
    auto six = Make(6, 1000, Sine);
    int64_t a = 10, b = 500;
    EXPECT_FALSE(six->FindZeroCrossingAdjust(false, 0, a, b, Group(*six, {0, 1, 2})));
    EXPECT_FALSE(six->FindZeroCrossingAdjust(false, 0, a, b, AudioSourceChannelGroup{}));
    EXPECT_TRUE(six->FindZeroCrossingAdjust(false, 0, a, b, Group(*six, {3, 5})));
}
