#pragma once
// Steps the edit actions share when they put prepared audio into a sequence.

#include <cstdint>

#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hbe {
class AudioSourceSequence;
}

namespace app::AudioSourceSequence {

/// Puts `audio` where [start, start + oldLength) was. On some channels only (`partial`) it is
/// written over what lies there; on every channel the range becomes one of `newLength`, inserted
/// when the old range is empty and removed when the new one is.
void SwapInAudio(hbe::AudioSourceSequence& sequence, const hbe::AudioSelection& audio, bool partial, int64_t start,
                 int64_t oldLength, int64_t newLength);

/// Writes the crossfades that hold audio over the sequence.
void AddCrossfades(hbe::AudioSourceSequence& sequence, const hbe::AudioSelection& first,
                   const hbe::AudioSelection& second);

} // namespace app::AudioSourceSequence
