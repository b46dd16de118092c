#pragma once
// The musical time grid of a document or of the program-wide defaults.

#include <cstdint>

namespace zvmediatypes::utility {

struct BeatInfo {
    int32_t ticksPerQuarterNote = 0;
    /// Beats per minute.
    double tempo = 0.0;
    int32_t beatsPerBar = 0;
    /// The note value of one beat: 4 for a quarter note, 8 for an eighth.
    int32_t noteLength = 0;
    /// Where bar 1 begins, in seconds from the start of the time line.
    double offset = 0.0;

    friend bool operator==(const BeatInfo&, const BeatInfo&) = default;
};

} // namespace zvmediatypes::utility
