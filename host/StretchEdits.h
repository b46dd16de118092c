#pragma once
// The host's verbs on the time-stretch of a session's clips and on tracks' pre-rendered audio.
// Rows of the table in SessionEdits.cpp; each prints the clip or track it changed, after any
// render it started has ended.

#include <string>

#include "EditSupport.h"

namespace hbe {
class Clip;
}

namespace hvhost {

class SessionEdit;

/// `stretch T:C NEW_LENGTH`: the clip dragged in stretch mode to the new length (samples), one
/// history entry; prints the clip.
bool StretchClip(SessionEdit& edit, const Words& words);

/// `stretch-props T:C MODE TYPE RATIO [PITCH]`: the clip's stretch settings (MODE off|realtime|
/// rendered, TYPE polyphonic|monophonic|varispeed, or their numbers; PITCH in semitones), one
/// history entry; prints the clip once a render it needs is in.
bool StretchProperties(SessionEdit& edit, const Words& words);

/// `clear-prerender N`: drops the pre-rendered audio of the track of row N.
bool ClearPreRender(SessionEdit& edit, const Words& words);

/// " ratio R mode M" for a stretched clip, empty for one that is not.
std::u16string StretchOfClip(const hbe::Clip& clip);

} // namespace hvhost
