#pragma once
// The sound a session's metronome clicks with. Saved as its 32-bit value.

#include <cstdint>

namespace hbe {

enum MetronomeSoundType : int32_t {
    kMetronomeSoundType_Beep = 0,
    kMetronomeSoundType_Click = 1,
    kMetronomeSoundType_Woodblock = 2,
    kMetronomeSoundType_Cowbell = 3,
    kMetronomeSoundType_Claves = 4,
    kMetronomeSoundType_Rimshot = 5,
    kMetronomeSoundType_HiHat = 6,
    kMetronomeSoundType_Shaker = 7,
    kMetronomeSoundType_Tick = 8,
    kMetronomeSoundType_Electronic = 9,
};

/// Sound types past the last are taken as the default one.
constexpr int32_t kMetronomeSoundTypeCount = 10;
constexpr MetronomeSoundType kMetronomeSoundType_Default = kMetronomeSoundType_Tick;

} // namespace hbe
