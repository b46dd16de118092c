#pragma once
// The session verbs of punch-in recording: arming tracks and recording a range of the time line
// from the device's input (fed by --record-from).

#include "SessionEditSupport.h"

namespace hvhost {

/// `arm ROW on|off`: arms or disarms a clip track; armed without an input, it takes the
/// device's first input port.
bool ArmTrack(SessionEdit& edit, const Words& words);
/// `record START LENGTH`: the transport records [START, START + LENGTH) into the armed tracks
/// and is stopped once the play head passed its end; prints the clips and files made.
bool RecordRange(SessionEdit& edit, const Words& words);

} // namespace hvhost
