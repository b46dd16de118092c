#pragma once
// The time-stretch settings of one audio clip: a plain record copied by value.

#include <cstdint>

namespace hbe {

struct StretchParameters {
    static constexpr uint32_t MODE_OFF = 0;
    static constexpr uint32_t MODE_REALTIME = 1;
    static constexpr uint32_t MODE_RENDERED = 2;

    static constexpr uint32_t TYPE_POLYPHONIC = 0;
    static constexpr uint32_t TYPE_MONOPHONIC = 1;
    static constexpr uint32_t TYPE_VARISPEED = 2;

    static constexpr uint32_t QUALITY_HIGH = 0;
    static constexpr uint32_t QUALITY_MEDIUM = 1;
    static constexpr uint32_t QUALITY_LOW = 2;

    /// Stretched length over source length; 1.0 leaves the timing alone.
    double stretchRatio = 1.0;
    uint32_t stretchMode = MODE_OFF;
    uint32_t stretchType = TYPE_POLYPHONIC;
    /// Semitones.
    double pitchAdjustment = 0.0;
    uint32_t stretchQuality = QUALITY_HIGH;
    /// 1 to 100.
    uint32_t transientSensitivity = 10;
    /// 10 to 100.
    uint32_t adaptiveWindowSize = 30;
    bool preserveFormants = false;

    friend bool operator==(const StretchParameters&, const StretchParameters&) = default;

    /// Whether playing with these settings differs from playing the source as it is: stretching
    /// is on and either the timing or the pitch changes.
    bool IsAudioAffected() const;

    /// The pitch change, in semitones, of playing `stretchRatio` times as long at a changed
    /// speed: a ratio of 2 is an octave down. 0 for a ratio that is not positive.
    static double GetVarispeedPitchAdjustmentFromStretchRatio(double stretchRatio);
};

/// A time or length measured at `oldRatio` brought to `newRatio` (value × new / old), rounded to
/// the nearest sample and kept within the 64-bit range. A ratio that is not positive (or not a
/// number) leaves the value as it is.
int64_t UpdateValueFromStretchRatioChange(int64_t value, double oldRatio, double newRatio);

} // namespace hbe
