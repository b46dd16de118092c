#pragma once
// The session verbs of the OMF interchange export.

#include "SessionEditSupport.h"

namespace hvhost {

/// `omf-preview [rate=N]`: the session's records as the export's record rules leave them (clips
/// of a track no longer overlapping, one mono track per channel and a stereo master, every
/// position at N Hz, by default the session's rate), printed as the `snapshot` tree. The session
/// itself is not changed.
bool OmfPreview(SessionEdit& edit, const Words& words);

} // namespace hvhost
