#pragma once
// How a metronome sounds one beat of its pattern. Saved as its 32-bit value.

#include <cstdint>

namespace hbe {

enum MetronomeBeatType : int32_t {
    kMetronomeBeatType_Normal = 0,
    /// The stressed beat, usually the first of a bar.
    kMetronomeBeatType_Accent = 1,
    /// A lighter beat between the main ones.
    kMetronomeBeatType_Weak = 2,
    kMetronomeBeatType_Silent = 3,
};

constexpr int32_t kMetronomeBeatTypeCount = 4;

} // namespace hbe
