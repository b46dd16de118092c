#pragma once
// The session verbs that add and remove tracks and buses.

#include "SessionEditSupport.h"

namespace hvhost {

/// `add-track [mono|stereo|5.1] [at=ROW]` and `add-bus ...`: a clip track or bus in the session's
/// layout (or the one given), below the last selected track or at the row given; prints the rows.
bool AddTrackOrBus(SessionEdit& edit, const Words& words);

/// `remove-track [ROW]`: the track of the row, or the last selected one; prints the rows.
bool RemoveTrack(SessionEdit& edit, const Words& words);

} // namespace hvhost
