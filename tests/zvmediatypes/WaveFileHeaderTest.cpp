// The WAV header's sizes near the top of their range: a length whose bytes pass the 32 bits of a
// RIFF form makes an RF64 file where allowed and is refused otherwise, and one whose bytes pass
// 64 bits is refused either way instead of wrapping round to a size that seems to fit.

#include <cstdint>

#include <gtest/gtest.h>

#include "zvmediatypes/WaveFileHeader.h"

namespace {

using zvmediatypes::WaveFileHeader;

TEST(WaveFileHeader, SizesPastTheirFormatAreRefusedAndNeverWrapRound)
{
    struct Case {
        const char* what;
        int channels;
        int bits;
        bool isFloat;
        int64_t frames;
        bool allowRf64;
        bool fits;
        bool rf64;
    } cases[] = {
        {"a second of stereo 16-bit", 2, 16, false, 48000, false, true, false},
        {"past 4 GB without RF64", 2, 16, false, int64_t(1) << 30, false, false, false},
        {"past 4 GB with RF64", 2, 16, false, int64_t(1) << 30, true, true, true},
        // 2^63-1 frames of 8 bytes wrap round to a few bytes short of 2^64 when multiplied plainly.
        {"2^63-1 float stereo frames with RF64", 2, 32, true, INT64_MAX, true, false, false},
        {"2^63-1 float stereo frames without RF64", 2, 32, true, INT64_MAX, false, false, false},
        // 2^61 frames of 8 bytes are exactly 2^64 bytes: zero when wrapped.
        {"2^61 float stereo frames", 2, 32, true, int64_t(1) << 61, true, false, false},
        {"2^53 frames of 24-bit 5.1 with RF64", 6, 24, false, int64_t(1) << 53, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WaveFileHeader header(c.channels, 48000, c.bits, c.isFloat, c.frames, c.allowRf64);
        EXPECT_EQ(header.Fits(), c.fits);
        if (c.fits) {
            EXPECT_EQ(header.IsRf64(), c.rf64);
            EXPECT_EQ(header.DataBytes(), uint64_t(c.frames) * uint64_t(c.channels) * uint64_t(c.bits / 8));
        }
    }
}

} // namespace
