#pragma once
// The session verbs that drag clips: moving (or copying) them in time and across rows, trimming
// their heads and tails and dragging their fade handles, as one pointer step from where they are.

#include "SessionEditSupport.h"

namespace hvhost {

/// `drag T:C... DT [rows=N] [copy=1|2]`: selects the clips and drags them DT samples and N rows.
bool DragClips(SessionEdit& edit, const Words& words);
/// `trim-head T:C DT` and `trim-tail T:C DT`: drags the clip's edge DT samples.
bool TrimClip(SessionEdit& edit, const Words& words);
/// `fade-handle T:C in|out DT [shape=N]`: drags the handle DT samples, the shape by N.
bool DragFadeHandle(SessionEdit& edit, const Words& words);

} // namespace hvhost
