/*
 * Pins down the value arithmetic and comparisons of AudioFormat, and the free functions that work
 * on an AudioSelection. The conversion tests run tables of inputs through one call, so a new edge
 * case is one more row. The selection tests build small selections over a local buffer and check
 * what relabelling, moving and copying do to the entries. No test shares state with another.
 */
#include <gtest/gtest.h>

#include <set>

#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"

using namespace hbe;

TEST(AudioFormat, DefaultLayoutsAndComparisons)
{
    EXPECT_EQ(AudioFormat::CreateDefaultAudioFormat(1, 48000).GetChannelLayout(),
              zvmediatypes::CreateMonoChannelLayout());
    EXPECT_EQ(AudioFormat::CreateDefaultAudioFormat(6, 48000).GetChannelLayout(),
              zvmediatypes::CreateBroadcast51ChannelLayout());
    EXPECT_EQ(AudioFormat::CreateDefaultAudioFormat(3, 48000).GetChannelCount(), 3);
    AudioFormat a = AudioFormat::CreateDefaultAudioFormat(2, 44100);
    AudioFormat b = a;
    EXPECT_EQ(a, b);
    b.SetSampleType(pliox::kAudioSampleType_24Bit);
    EXPECT_NE(a, b);
    EXPECT_EQ(b.GetBitDepth(), 24);
    // The format has two channels, so index 5 is past its layout and must yield the unknown label.
    EXPECT_EQ(a.GetChannelDescription(5), zvmediatypes::kAudioChannel_Unknown);

    // Four entries collapse to two: a, its repeat and a freshly built equal format are one key. b
    // differs only in its sample type, so the comparison has to look at that too.
    std::set<AudioFormat, AudioFormatSimpleCompare> formats{a, b, a, AudioFormat::CreateDefaultAudioFormat(2, 44100)};
    EXPECT_EQ(formats.size(), 2u);
}

TEST(AudioFormat, SampleRateConversionOfValues)
{
    // Each row expects x * l2 / l1. In the last row x * l2 leaves 64 bits although the result
    // still fits, so a plain int64_t product would not do.
    struct {
        int64_t x, l1, l2, expected;
    } rows[] = {
        {44100, 44100, 48000, 48000},
        {1, 3, 2, 1},          // 0.667 rounds up
        {1, 4, 2, 1},          // a half rounds away from zero
        {-1, 4, 2, -1},
        {100, 0, 5, 100},      // no base: unchanged
        {INT64_MAX / 2, 2, 4, INT64_MAX - 1}, // no overflow in between
    };
    for (const auto& r : rows)
        EXPECT_EQ(UpdateValueFromSampleRateChange(r.x, r.l1, r.l2), r.expected) << r.x << " " << r.l1;
}

TEST(AudioFormat, PossibleSampleRateChangeOfValues)
{
    struct {
        int64_t value;
        uint32_t oldRate, newRate;
        int64_t expected;
    } rows[] = {
        {12345, 44100, 48000, 13437}, // 13436.73 rounds up
        {44100, 44100, 48000, 48000},
        {1, 44100, 48000, 1},
        {-12345, 44100, 48000, -13437},
        {INT64_MAX, 48000, 48000, INT64_MAX}, // equal rates: untouched, whatever the value
        {777, 0, 48000, 777},                 // no old rate: unchanged
        {48000, 48000, 44100, 44100},
    };
    for (const auto& r : rows)
        EXPECT_EQ(UpdateValueFromPossibleSampleRateChange(r.value, r.oldRate, r.newRate), r.expected)
            << r.value << " " << r.oldRate << " -> " << r.newRate;
}

TEST(AudioFormat, CompactDiscFrames)
{
    // A frame is 44100 / 75 = 588 samples. 6080 lies 200 past frame 10 and goes down to 5880; 6180
    // lies 300 past it, over the half of 294, and goes up to 6468. A rate of zero leaves the value
    // alone.
    int64_t n = 588 * 10 + 200;
    QuantizeToCompactDiscFrames(44100.0, n);
    EXPECT_EQ(n, 5880);
    n = 588 * 10 + 300;
    QuantizeToCompactDiscFrames(44100.0, n);
    EXPECT_EQ(n, 6468);
    n = 5;
    QuantizeToCompactDiscFrames(0.0, n);
    EXPECT_EQ(n, 5);
}

TEST(AudioSelection, LengthLayoutAndOffsets)
{
    AudioSelection sel;
    EXPECT_EQ(GetSelectionLength(sel), 0);
    float a[3] = {1, 2, 3};
    const float* p[2] = {a, a};
    sel = CreateAudioSelectionFromBuffers(7, 3, 2, p, 44100);
    EXPECT_EQ(GetSelectionLength(sel), 3);
    zvmediatypes::AudioChannelLayout layout;
    GetSelectionChannelLayout(sel, layout);
    EXPECT_EQ(layout, zvmediatypes::CreateStereoChannelLayout());
    // Both entries began at 7; checking the second shows that the move reaches beyond the first.
    SetStartOffsetOfSelection(sel, 42);
    EXPECT_EQ(sel[1].GetStart(), 42);
    AudioSelection copy;
    CopySelection(sel, copy);
    // The copy refers to the very same block, so copying a selection duplicates no samples.
    EXPECT_EQ(copy[0].GetBlocks()[0].block, sel[0].GetBlocks()[0].block);
}

TEST(AudioSelection, ALayoutLabelsTheEntriesInOrder)
{
    float a[3] = {1, 2, 3};
    const float* p[3] = {a, a, a};
    AudioSelection sel = CreateAudioSelectionFromBuffers(0, 3, 3, p, 48000);
    sel[2].SetChannelDescription(zvmediatypes::kAudioChannel_LFE);
    // Fewer labels than entries: the last entry keeps its own.
    ApplyChannelLayoutToSelection(sel, {zvmediatypes::kAudioChannel_Center, zvmediatypes::kAudioChannel_Left});
    EXPECT_EQ(sel[0].GetChannelDescription(), zvmediatypes::kAudioChannel_Center);
    EXPECT_EQ(sel[1].GetChannelDescription(), zvmediatypes::kAudioChannel_Left);
    EXPECT_EQ(sel[2].GetChannelDescription(), zvmediatypes::kAudioChannel_LFE);
    ApplyChannelLayoutToSelection(sel, zvmediatypes::CreateStereoChannelLayout());
    zvmediatypes::AudioChannelLayout layout;
    GetSelectionChannelLayout(sel, layout);
    EXPECT_EQ(layout, (zvmediatypes::AudioChannelLayout{zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right,
                                                         zvmediatypes::kAudioChannel_LFE}));
}
