#pragma once
// The session verbs that put clips on tracks.

#include "SessionEditSupport.h"

namespace hvhost {

/// `add-clip FILE [track=ROW] [at=SAMPLES]`: opens the file as the editor opens it and adds one
/// clip playing all of it, as one history entry; the clip is selected.
bool AddClip(SessionEdit& edit, const Words& words);

} // namespace hvhost
