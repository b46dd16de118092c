#pragma once
// What the mix reads of the components of tracks, sends and clips: the fader's volume and pan,
// each send's level and pan, a clip's gain (its volume envelope) and pan. Each as the render reads it:
// the component's value, or the curve of its keyframes while it follows its automation (main
// thread).

#include "mix/MixSnapshot.h"

namespace hbe {
class AudioClip;
class AudioComponent;
class AudioSendComp;
class AudioTrack;
} // namespace hbe

namespace hbe::detail {

/// Parameter `index` of the component times `scale`: its keyframes' curve when `automated` and
/// it has keyframes, else its value. A bypassed or missing component gives `neutral`.
MixParam ParamOf(const AudioComponent* component, int index, float scale, float neutral, bool automated);

/// Linear gain.
MixParam TrackVolume(const AudioTrack& track);
/// -1 (left) to 1 (right).
MixParam TrackPan(const AudioTrack& track);
/// Linear gain; automated as the sending track is.
MixParam SendLevel(const AudioTrack& track, const AudioSendComp& send);
/// -1 (left) to 1 (right).
MixParam SendPan(const AudioTrack& track, const AudioSendComp& send);
/// Linear gain, over the clip's content positions (its keyframes' time).
MixParam ClipGain(const AudioClip& clip);
/// -1 (left) to 1 (right), over the clip's content positions as its gain.
MixParam ClipPan(const AudioClip& clip);

} // namespace hbe::detail
