#include "mix/MixComponents.h"

#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"

namespace hbe::detail {

// Tracks, sends and clips carry no level components of their own yet: unity and centre.
MixParam TrackVolume(const AudioTrack&) { return {}; }
MixParam TrackPan(const AudioTrack&) { return {}; }
MixParam SendLevel(const AudioSendComp&) { return {}; }
MixParam SendPan(const AudioSendComp&) { return {}; }
MixParam ClipGain(const AudioClip&) { return {}; }

} // namespace hbe::detail
