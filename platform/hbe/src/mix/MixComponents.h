#pragma once
// What the mix reads of the components of tracks, sends and clips: the fader's volume and pan,
// each send's level and pan, a clip's gain (its volume envelope). Each as the render reads it:
// the current value, or the curve of its keyframes (main thread).

#include "mix/MixSnapshot.h"

namespace hbe {
class AudioClip;
class AudioSendComp;
class AudioTrack;
} // namespace hbe

namespace hbe::detail {

/// In dB.
MixParam TrackVolume(const AudioTrack& track);
/// -1 (left) to 1 (right).
MixParam TrackPan(const AudioTrack& track);
/// In dB.
MixParam SendLevel(const AudioSendComp& send);
/// -1 (left) to 1 (right).
MixParam SendPan(const AudioSendComp& send);
/// In dB, on the clip's own time.
MixParam ClipGain(const AudioClip& clip);

} // namespace hbe::detail
