/*
 * Chooses the sequence call that fits an edit's channel coverage and lengths, and writes fades
 * over the result.
 */
#include "SequenceEdits.h"

#include "hbe/AudioSourceSequence.h"

namespace app::AudioSourceSequence {

void SwapInAudio(hbe::AudioSourceSequence& sequence, const hbe::AudioSelection& audio, bool partial, int64_t start,
                 int64_t oldLength, int64_t newLength)
{
    // A partial write ignores start and both lengths; the audio's own offsets place it. Otherwise
    // start 100 with lengths 50 and 0 removes 100 to 150, and two zero lengths do nothing.
    if (partial)
        sequence.ReplaceAudio(audio);
    else if (oldLength == 0 && newLength != 0)
        sequence.AddAudio(audio, false);
    else if (oldLength != 0 && newLength == 0)
        sequence.RemoveAudio(start, start + oldLength, true);
    else if (oldLength != 0)
        sequence.ReplaceAudio(start, start + oldLength, audio);
}

void AddCrossfades(hbe::AudioSourceSequence& sequence, const hbe::AudioSelection& first,
                   const hbe::AudioSelection& second)
{
    for (const auto* fade : {&first, &second})
        if (!fade->empty() && hbe::GetSelectionLength(*fade) != 0)
            sequence.AddAudio(*fade, true);
}

} // namespace app::AudioSourceSequence
