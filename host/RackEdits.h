#pragma once
// The host's verbs on effects racks: the rack the effects-rack context shows (a session's
// selected track or clip, a waveform document's own rack) and the session's rack mode. Session
// verbs are rows of the table in SessionEdits.cpp.

#include "SessionEditSupport.h"

namespace hvhost {

/// `rack-mode [clip|track]`: switches which racks the sessions edit (kept in the settings) and
/// prints the mode and the rack the context shows.
bool RackMode(SessionEdit& edit, const Words& words);

} // namespace hvhost
