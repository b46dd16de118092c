#pragma once
// The mix of a mix paste: copied audio combined with the audio already at the paste position.
//
// The mixed range is the copied audio repeated for every loop. At each sample, with c the copied
// sample (times -1 when inverted) and e the existing one:
// - insert (0): the copied audio goes in between the existing audio: c * copiedVolume;
// - overlap (1): both are heard: e * existingVolume + c * copiedVolume;
// - overwrite (2): the copied audio takes the place of the existing: c * copiedVolume;
// - modulate (3): the existing audio multiplied by the copied: e * existingVolume * c * copiedVolume.
// A crossfade at both ends of the mixed range blends from the existing audio as it is (silence for
// an insert) into that value and back out, linearly, so the mix joins its surroundings smoothly.
// Existing audio past the end of the file is silence.

#include <cstddef>
#include <cstdint>

namespace dsp {

enum MixPasteMode : int {
    kMixPasteMode_Insert = 0,
    kMixPasteMode_Overlap = 1,
    kMixPasteMode_Overwrite = 2,
    kMixPasteMode_Modulate = 3,
};

struct MixPasteParams {
    /// Linear gains; 1 leaves the audio as it is.
    double copiedVolume = 1.0;
    double existingVolume = 1.0;
    bool invert = false;
    int mode = kMixPasteMode_Overlap;
    /// Samples in the mixed range (GetMixPasteLength).
    int64_t length = 0;
    /// Samples of each crossfade (GetMixPasteCrossfadeLength); 0 for none.
    int64_t crossfadeLength = 0;
};

/// The mixed length: the copied length once for every loop; a loop count below 1 pastes once.
int64_t GetMixPasteLength(int64_t copiedLength, int loopTimes);

/// The crossfade length for a crossfade of `milliseconds` at `sampleRate`, rounded to whole
/// samples and at most half the mixed length; 0 when the crossfade is off or not positive.
int64_t GetMixPasteCrossfadeLength(bool crossFade, double milliseconds, int sampleRate, int64_t mixedLength);

/// Mixes `count` samples from `offset` into the mixed range. `existing` holds the existing audio
/// at those positions and `copied` the copied audio (for loops the caller reads the copied
/// channel from offset modulo the copied length); either may be null for silence. out may be
/// existing or copied. Throws std::invalid_argument for an unknown mode or a range outside the
/// mixed length.
void MixPaste(const MixPasteParams& params, int64_t offset, const float* existing, const float* copied, float* out,
              size_t count);

} // namespace dsp
