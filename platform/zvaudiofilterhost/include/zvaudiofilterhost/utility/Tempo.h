#pragma once
// The musical time grid an effect is told about: the media types' beat information, field by field.

#include <cstdint>

namespace zvaudiofilterhost::utility {

struct Tempo {
    int32_t ticksPerQuarterNote = 0;
    /// Beats per minute.
    double tempo = 0.0;
    int32_t beatsPerBar = 0;
    /// The note value of one beat: 4 for a quarter note.
    int32_t noteLength = 0;
    /// Where bar 1 begins, in seconds.
    double offset = 0.0;

    friend bool operator==(const Tempo&, const Tempo&) = default;
};

} // namespace zvaudiofilterhost::utility
