#pragma once
// The session verbs that insert media and ask the insertion checks.

#include "SessionEditSupport.h"

namespace hvhost {

/// `insert FILE... [at=SAMPLES] [track=ROW] [sequential] [from-selection] [bwf]`: opens the files
/// as the editor does and inserts them from the time (0) on the track (row 1) as one entry,
/// printing each clip made. A file at another rate plays from a copy converted to the session's.
bool Insert(SessionEdit& edit, const Words& words);
/// `insert-check FILE...`: opens the files as the editor does and prints the insertion flags and
/// each file whose sample rate differs from the session's.
bool InsertCheck(SessionEdit& edit, const Words& words);
/// `add-track-check mono|stereo|5.1|quad`: whether a track of that layout can be added.
bool AddTrackCheck(SessionEdit& edit, const Words& words);
/// `move-clip T:C TIME [track=ROW]`: moves one audio clip, its fades worked out at the new place.
bool MoveClip(SessionEdit& edit, const Words& words);
/// `relink T:C FILE`: opens the file as the editor does and links the clip to it, with the
/// offline clips that referred to the same file; prints how many of them play now.
bool Relink(SessionEdit& edit, const Words& words);
/// `video-ref`: a new, empty video reference track in place of the present one.
bool VideoReference(SessionEdit& edit, const Words& words);

} // namespace hvhost
