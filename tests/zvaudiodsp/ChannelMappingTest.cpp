/*
 * Checks the gain matrices that map one channel layout onto another, and the mixing that applies a
 * matrix row to sample buffers. Expected matrices are written out as literal rows by one helper
 * and compared gain by gain by another, with targets as rows and sources as columns. The plain
 * mapping is tested first, and it then serves as the reference for a conversion where the left and
 * right percentages have no effect. The mixing test needs no layouts and uses values whose sums
 * are exact in float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "zvaudiodsp/ChannelMapping.h"

using namespace dsp;
using namespace zvmediatypes;

namespace {

// Each inner list is one target, so Matrix(1, {{1}, {0.5f}}) is one source feeding two targets at
// 1 and 0.5. Every row must hold at least `sources` gains, since the loop indexes it unchecked.
ChannelMatrix Matrix(int sources, std::vector<std::vector<float>> rows)
{
    ChannelMatrix m(sources, int(rows.size()));
    for (size_t t = 0; t < rows.size(); ++t)
        for (int s = 0; s < sources; ++s)
            m.At(int(t), s) = rows[t][size_t(s)];
    return m;
}

void ExpectMatrix(const ChannelMatrix& actual, const ChannelMatrix& expected)
{
    // A size mismatch returns from here before At can read past the smaller matrix; the caller
    // still goes on to its next check.
    ASSERT_EQ(actual.sourceCount, expected.sourceCount);
    ASSERT_EQ(actual.targetCount, expected.targetCount);
    for (int t = 0; t < expected.targetCount; ++t)
        for (int s = 0; s < expected.sourceCount; ++s)
            EXPECT_NEAR(actual.At(t, s), expected.At(t, s), 1e-6) << "target " << t << " source " << s;
}

const float h = float(std::sqrt(0.5)); // -3 dB

} // namespace

TEST(ChannelMapping, MatrixForEachPairOfLayouts)
{
    const AudioChannelLayout mono = CreateMonoChannelLayout(), stereo = CreateStereoChannelLayout();
    const AudioChannelLayout broadcast51 = CreateBroadcast51ChannelLayout(), film51 = Create51ChannelLayout();
    const AudioChannelLayout swapped{kAudioChannel_Right, kAudioChannel_Left};
    const AudioChannelLayout four = CreateMultichannelLayout(4);
    struct Case {
        const char* name;
        AudioChannelLayout source, target;
        ChannelMatrix expected;
    };
    const Case cases[] = {
        {"mono to stereo: copied", mono, stereo, Matrix(1, {{1}, {1}})},
        {"mono to 5.1: copied", mono, broadcast51, Matrix(1, {{1}, {1}, {1}, {1}, {1}, {1}})},
        {"stereo to mono: averaged", stereo, mono, Matrix(2, {{0.5f, 0.5f}})},
        {"5.1 to mono: averaged", broadcast51, mono, Matrix(6, {{1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f}})},
        // L R C LFE Ls Rs: front, centre and surround at -3 dB, no LFE.
        {"broadcast 5.1 to stereo", broadcast51, stereo, Matrix(6, {{1, 0, h, 0, h, 0}, {0, 1, h, 0, 0, h}})},
        // L C R Ls Rs LFE.
        {"film 5.1 to stereo", film51, stereo, Matrix(6, {{1, h, 0, h, 0, 0}, {0, h, 1, 0, h, 0}})},
        {"broadcast 5.1 to reversed stereo", broadcast51, swapped, Matrix(6, {{0, 1, h, 0, 0, h}, {1, 0, h, 0, h, 0}})},
        {"stereo to itself", stereo, stereo, Matrix(2, {{1, 0}, {0, 1}})},
        {"stereo by label", stereo, swapped, Matrix(2, {{0, 1}, {1, 0}})},
        {"film to broadcast 5.1 by label", film51, broadcast51,
         Matrix(6, {{1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0},
                    {0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}})},
        {"stereo to 5.1: the rest silent", stereo, broadcast51, Matrix(2, {{1, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}})},
        {"no label in common: by position", stereo, four, Matrix(2, {{1, 0}, {0, 1}, {0, 0}, {0, 0}})},
        {"discrete to stereo: by position", four, stereo, Matrix(4, {{1, 0, 0, 0}, {0, 1, 0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMatrix(GetChannelMappingMatrix(c.source, c.target), c.expected);
    }
    // An empty layout on either side yields a matrix without gains, not an exception.
    EXPECT_EQ(GetChannelMappingMatrix({}, stereo).gains.size(), 0u);
    EXPECT_EQ(GetChannelMappingMatrix(stereo, {}).gains.size(), 0u);
}

TEST(ChannelMapping, ConversionTakesTheLeftAndRightMix)
{
    const AudioChannelLayout mono = CreateMonoChannelLayout(), stereo = CreateStereoChannelLayout();
    const AudioChannelLayout swapped{kAudioChannel_Right, kAudioChannel_Left};
    ExpectMatrix(GetConversionChannelMatrix(stereo, mono, 30, 70), Matrix(2, {{0.3f, 0.7f}}));
    // The percentages follow the labels, not the positions: with right as source 0, the first
    // column gets 70 / 100 = 0.7.
    ExpectMatrix(GetConversionChannelMatrix(swapped, mono, 30, 70), Matrix(2, {{0.7f, 0.3f}}));
    // From mono, each percentage becomes the gain of its own target: 100 gives 1 and 50 gives 0.5.
    ExpectMatrix(GetConversionChannelMatrix(mono, stereo, 100, 50), Matrix(1, {{1}, {0.5f}}));
    // Other pairs map as a paste does.
    ExpectMatrix(GetConversionChannelMatrix(CreateBroadcast51ChannelLayout(), stereo, 10, 10),
                 GetChannelMappingMatrix(CreateBroadcast51ChannelLayout(), stereo));
    ExpectMatrix(GetConversionChannelMatrix(stereo, stereo, 10, 10), Matrix(2, {{1, 0}, {0, 1}}));
}

TEST(ChannelMapping, MixChannelsSumsTheRow)
{
    const std::vector<float> a{1, 2, 3}, b{10, 20, 30};
    // The null source has gain 0 in every row below, so the mixer must skip it without reading it.
    const float* sources[] = {a.data(), nullptr, b.data()};
    std::vector<float> out(3);
    const float row[] = {0.5f, 0.0f, 2.0f};
    MixChannels(row, sources, out.data(), 3);
    // First sample: 0.5 * 1 + 2 * 10 = 20.5.
    EXPECT_EQ(out, (std::vector<float>{20.5f, 41.0f, 61.5f}));
    const float copy[] = {0.0f, 0.0f, 1.0f};
    MixChannels(copy, sources, out.data(), 3);
    EXPECT_EQ(out, b);
    // `out` still holds b here, so zeros show that an all-zero row clears the buffer instead of
    // leaving it as it was.
    const float none[] = {0.0f, 0.0f, 0.0f};
    MixChannels(none, sources, out.data(), 3);
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0}));
    // Two gains against three source pointers: the row length must match the source count.
    EXPECT_THROW(MixChannels(std::span<const float>(row, 2), sources, out.data(), 3), std::invalid_argument);
}
