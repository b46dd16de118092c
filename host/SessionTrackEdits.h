#pragma once
// The session verbs that add, remove, copy and colour tracks and buses, and route them.

#include "SessionEditSupport.h"

namespace hvhost {

/// `add-track [mono|stereo|5.1] [at=ROW]` and `add-bus ...`: a clip track or bus in the session's
/// layout (or the one given), below the last selected track or at the row given; prints the rows.
bool AddTrackOrBus(SessionEdit& edit, const Words& words);

/// `remove-track [ROW]`: the track of the row, or the last selected one; prints the rows.
bool RemoveTrack(SessionEdit& edit, const Words& words);

/// `duplicate-track [ROW]`: a copy of the selected track (or of the row's, selecting it first)
/// below it; prints the rows.
bool DuplicateTrack(SessionEdit& edit, const Words& words);

/// `track-hue ROW HUE`: the track's hue, 0 to 360 degrees, as one undo entry.
bool TrackHue(SessionEdit& edit, const Words& words);

/// `route ROW output TRACK_ID|port PORT|input INPUT`: where the track's audio goes or comes from
/// (-1 none), outside the history; fails when the session refused it. Prints the rows in detail.
bool RouteTrack(SessionEdit& edit, const Words& words);

/// `send ROW SEND_INDEX DESTINATION_ID SIDE_CHAIN_SLOT`: the send slot feeds the track with that
/// id (-1 none), into the side-chain slot (-1: its input); fails when the session refused it.
bool AssignSend(SessionEdit& edit, const Words& words);

/// `rename-track ROW NAME...`: the track's new name (the words joined by spaces) as one undo
/// entry; prints the rows.
bool RenameTrack(SessionEdit& edit, const Words& words);

/// `metronome on|off`: switches the metronome (its row shows while it is on); prints the rows.
bool Metronome(SessionEdit& edit, const Words& words);

} // namespace hvhost
