#pragma once
// The musical time grid of a document or of the program-wide defaults.

#include <cstdint>

namespace zvmediatypes::utility {

struct BeatInfo {
    int32_t ticksPerQuarterNote = 0;
    /// Beats per minute.
    double tempo = 0.0;
    int32_t beatsPerBar = 0;
    int32_t noteLength = 0;
    double offset = 0.0;

    friend bool operator==(const BeatInfo&, const BeatInfo&) = default;
};

} // namespace zvmediatypes::utility
