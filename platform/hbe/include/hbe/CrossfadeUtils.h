#pragma once
// Edit crossfades: short selections of new audio that, written over the result of an edit
// (AddAudio with overwrite), smooth its edges. They are computed from the sequence before the
// edit, so an undo that puts the captured blocks back removes them with the rest of the edit.
// Every fade is linear and lies where the edit's result can be captured and put back: inside the
// new audio for a replacement, across the join for a ripple delete, inside the silenced range for
// a silence. A fade length of 0 (or no room for one) gives empty selections.

#include <cstdint>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hbe {

class AudioSourceSequence;

namespace CrossfadeUtils {

/// For `newAudio` replacing `replacedLength` samples at `position` (0: inserted): first, the
/// first samples of the new audio fading in over the old audio that was there; second, its last
/// samples fading out into the old audio that leads into what follows the replaced range. Each
/// fade is at most half the new audio long. New audio put at the sequence's start (replacing or
/// inserted) has no first fade; new audio reaching the end, inserted at it or put past it has no
/// second: there is no audio there to join.
std::pair<AudioSelection, AudioSelection> CreateFadesForReplaceAudio(
    const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioSelection& newAudio, int64_t position,
    int64_t replacedLength, int64_t newLength, int64_t fadeSamples);

/// For removing [start, start + length) with later audio moving up: one selection on the group's
/// channels over the join of the result, [start - a, start + b) with a + b at most fadeSamples,
/// blending the audio before the cut out and the audio after it in. Every entry has the same start
/// and length. A range from the start or up to the end joins nothing: no selection.
AudioSelection CreateFadesForRippleDelete(const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                          const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                                          int64_t fadeSamples);

/// For silencing [start, start + length) on the group's channels: first, the head of the range
/// fading out to silence; second, its tail fading in from it (each at most half the range).
/// `silenceLength` is the length of the silence put in its place; fades are built only when it
/// equals the range (a plain silence).
std::pair<AudioSelection, AudioSelection> CreateFadesForSilenceOperation(
    const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioSourceChannelGroup& channels,
    int64_t start, int64_t length, int64_t silenceLength, int64_t fadeSamples);

} // namespace CrossfadeUtils
} // namespace hbe
