#pragma once
// The session verb that prints the records a save would start from.

#include "SessionEditSupport.h"

namespace hvhost {

/// `snapshot [ids=keep|zero] [markers=on|off] [prerendered=on|off]`: the session's records as an
/// indented tree, one field a line, so that two snapshots compare line by line. By default the
/// file records carry no document identifiers, markers and the XMP packet are in, and pre-rendered
/// track files are not.
bool Snapshot(SessionEdit& edit, const Words& words);

} // namespace hvhost
