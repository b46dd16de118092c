#pragma once
// The session verb that finds and opens the files a session file lists, without opening the
// session itself.

#include "SessionEditSupport.h"

namespace hvhost {

/// `assets FILE`: reads FILE through the session plug-in of its extension (the others that read
/// it when the first fails), finds and opens every file it lists as the session opener does, and
/// prints one line per file record ("  file ID found PATH|missing USE document=NAME|-", USE being
/// audio, video, audio,video or unreferenced), then "  not-found N". Needs no open session.
bool ListSessionAssets(SessionEdit& edit, const Words& words);

} // namespace hvhost
