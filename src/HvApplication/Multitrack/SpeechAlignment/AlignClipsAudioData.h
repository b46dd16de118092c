#pragma once
// Multitrack/SpeechAlignment/: speech alignment: one clip's speech aligned to another's timing, and
// the data the alignment keeps about the clips.
//
// The audio of the two clips of a speech alignment, shared (boost::shared_ptr) by the set-up and
// the render handlers, which run one after the other on the main thread. A half stays empty until
// its clip's audio is known: at once for a clip played as it is, from its render's handler for a
// clip whose real-time stretch changes its audio.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace hbe {
class AudioSourceSequence;
}

namespace app {

struct AlignClipsAudioData {
    /// The reference's audio, its first sample used and the samples used.
    boost::intrusive_ptr<hbe::AudioSourceSequence> sourceSequence;
    int64_t sourceInPoint = 0;
    int64_t sourceDuration = 0;
    /// The same for the clip to align.
    boost::intrusive_ptr<hbe::AudioSourceSequence> targetSequence;
    int64_t targetInPoint = 0;
    int64_t targetDuration = 0;
};

} // namespace app
