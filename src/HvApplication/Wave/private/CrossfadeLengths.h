#pragma once
// The two crossfade lengths of the edit actions, read from the settings when an action first runs.

#include <cstdint>

namespace app::AudioSourceSequence {

/// Edges of pastes, replacements and silences ("CrossfadeEdits", 5 ms by default).
int64_t GetEditCrossfadeLength(int sampleRate);
/// The join of a delete or cut ("CrossfadeDeletesAndCuts", 2 ms by default).
int64_t GetDeleteCrossfadeLength(int sampleRate);

} // namespace app::AudioSourceSequence
