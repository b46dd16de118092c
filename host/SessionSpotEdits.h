#pragma once
// The session verbs that name its output channels, list and add its markers, step the play
// position to the next or previous spot (markers, selection edges, clip starts and ends), and read
// and set its session properties.

#include "SessionEditSupport.h"

namespace hvhost {

/// `channels`: one line per output channel, numbered from 1, with its name.
bool ListChannels(SessionEdit& edit, const Words& words);
/// `markers`: one line per marker in start order: start, length, type and name.
bool ListMarkers(SessionEdit& edit, const Words& words);
/// `add-marker START [LENGTH] [NAME...]`: a cue, one undoable entry; a length above 0 makes it a
/// range (a number after the start is always its length).
bool AddMarker(SessionEdit& edit, const Words& words);
/// `spot next|prev`: prints the spot and its kind, and moves the play position there.
bool GoToSpot(SessionEdit& edit, const Words& words);
/// `property KEY [VALUE...]`: prints the value (fails when the key is missing); with a value,
/// sets it first.
bool SessionProperty(SessionEdit& edit, const Words& words);

} // namespace hvhost
