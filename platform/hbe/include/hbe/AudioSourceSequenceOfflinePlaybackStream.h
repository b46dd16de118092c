#pragma once
// The stream of a sequence that holds an offline process's rendering (an effect previewed by
// rendering it ahead): it plays as the sequence's stream does; its looping follows the rendering.

#include "hbe/AudioSourceSequencePlaybackStream.h"

namespace hbe {

class AudioSourceSequenceOfflinePlaybackStream : public AudioSourceSequencePlaybackStream {
public:
    using AudioSourceSequencePlaybackStream::AudioSourceSequencePlaybackStream;
};

} // namespace hbe
