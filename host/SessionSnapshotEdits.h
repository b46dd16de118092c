#pragma once
// The session verbs that print the records a save would start from, and what of each file they need.

#include "SessionEditSupport.h"

namespace hvhost {

/// `snapshot [ids=keep|zero] [markers=on|off] [prerendered=on|off] [rate=N]`: the session's records
/// as an indented tree, one field a line, so that two snapshots compare line by line. By default
/// the file records carry no document identifiers, markers and the XMP packet are in, and
/// pre-rendered track files are not. With a rate, the records as copied to that sample rate.
bool Snapshot(SessionEdit& edit, const Words& words);

/// `needed-ranges [handle=N]`: one line "FILE_ID START END" per file of the session's records, the
/// part of the file its clips need with N samples of handle on each side. The session is not
/// changed.
bool NeededRanges(SessionEdit& edit, const Words& words);

} // namespace hvhost
