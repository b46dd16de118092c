#pragma once
// Renders a multitrack track group for playback; here only its process-wide tuning.

#include <cstdint>

namespace hbe {

class AudioTrackGroupRenderer {
public:
    /// Length, in sample frames, of the fade at each end of a scrub segment; kept as given, 128
    /// until set.
    static void SetScrubbingFadeLength(int32_t frames);
    static int32_t GetScrubbingFadeLength();

    AudioTrackGroupRenderer() = delete;
};

} // namespace hbe
