#pragma once
// The session verbs that drag clips: moving (or copying) them in time and across rows, trimming
// their heads and tails and dragging their fade handles, as one pointer step from where they are,
// committed as one undo entry; the fade commands of a clip and the slip of its content.

#include "SessionEditSupport.h"

namespace hvhost {

/// `drag T:C... DT [rows=N] [copy=1|2]`: selects the clips and drags them DT samples and N rows;
/// copy=2 makes the copies unique (each plays a new file of the bounced-files folder).
bool DragClips(SessionEdit& edit, const Words& words);
/// `trim-head T:C DT` and `trim-tail T:C DT`: drags the clip's edge DT samples.
bool TrimClip(SessionEdit& edit, const Words& words);
/// `fade-handle T:C in|out DT [shape=N]`: drags the handle DT samples, the shape by N.
bool DragFadeHandle(SessionEdit& edit, const Words& words);

/// `crossfade`, `fade`, `remove-fade T:C in|out`, `fade-style T:C in|out log|cos`, `fade-link T:C
/// sym|asym` (the tail's crossfade, else the head's) and `auto-crossfade T:C on|off`.
bool FadeCommand(SessionEdit& edit, const Words& words);
/// `slip T:C OFFSET`: slides the clip's content by OFFSET samples under its edges.
bool SlipClip(SessionEdit& edit, const Words& words);

} // namespace hvhost
