#pragma once
// The session verb that builds a session anew from the records a save starts from, as opening a
// session file builds one.

#include "SessionEditSupport.h"

namespace hvhost {

/// `rebuild`: a new session made from the active session's records (its files standing for the
/// documents the session already plays) by the session opener's builders of tracks, clips,
/// racks, sends and the video reference track. The new session becomes the active one; what the
/// builders could not bring back is printed as "warning: ..." lines.
bool RebuildSession(SessionEdit& edit, const Words& words);

} // namespace hvhost
