#pragma once
// The session verbs that insert media and ask the insertion checks.

#include "SessionEditSupport.h"

namespace hvhost {

/// `insert FILE... [at=SAMPLES] [track=ROW] [sequential] [from-selection] [bwf]`: opens the files
/// as the editor does and inserts them from the time (0) on the track (row 1) as one entry,
/// printing each clip made. Files at another rate than the session's are refused.
bool Insert(SessionEdit& edit, const Words& words);
/// `insert-check FILE...`: opens the files as the editor does and prints the insertion flags and
/// each file whose sample rate differs from the session's.
bool InsertCheck(SessionEdit& edit, const Words& words);
/// `add-track-check mono|stereo|5.1|quad`: whether a track of that layout can be added.
bool AddTrackCheck(SessionEdit& edit, const Words& words);
/// `move-clip T:C TIME [track=ROW]`: moves one audio clip, its fades worked out at the new place.
bool MoveClip(SessionEdit& edit, const Words& words);

} // namespace hvhost
