#pragma once
// The session verbs that take time out of a session and close the hole, open time, lift a range
// out of the selected clips and silence the clips under the time selection.

#include "SessionEditSupport.h"

namespace hvhost {

/// `ripple-time START LENGTH [all|clips]`: the selected tracks, every clip track, or only the
/// selected clips.
bool RippleTime(SessionEdit& edit, const Words& words);
/// `ripple-selection [all|clips]`: the same over the time selection.
bool RippleSelection(SessionEdit& edit, const Words& words);
/// `ripple-gap`: the gap at the play position on the one selected track.
bool RippleGap(SessionEdit& edit, const Words& words);
/// `ripple-clips`: the selected clips, each track closed up.
bool RippleClips(SessionEdit& edit, const Words& words);
/// `insert-time POS LENGTH`.
bool InsertTime(SessionEdit& edit, const Words& words);
/// `lift`: the time selection out of the selected clips, leaving holes.
bool Lift(SessionEdit& edit, const Words& words);
/// `silence [selected]`: the clips under the time selection (only the selected ones).
bool Silence(SessionEdit& edit, const Words& words);

} // namespace hvhost
