#pragma once
// The session verbs that set a level: a clip's gain and a track's volume, each one history entry.

#include "SessionEditSupport.h"

namespace hvhost {

/// `clip-gain T:C DB`: the clip's gain (its volume component, as match-clip-loudness sets it), in
/// dB ("-6" or "-6dB"), at most +12 dB; prints the clip's gain.
bool ClipGain(SessionEdit& edit, const Words& words);

/// `track-volume ROW DB`: the track's fader volume in dB, at most +12 dB; prints the row's volume.
bool TrackVolume(SessionEdit& edit, const Words& words);

} // namespace hvhost
