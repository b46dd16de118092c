#pragma once
// The session verb that remixes a clip's music to a new duration.

#include "SessionEditSupport.h"

namespace hvhost {

/// remix T:C SECONDS [exact=1]: the clip's remix switched on with the target (stretched to it
/// exactly with exact=1, else in the clip's unstretched time) as one undo step; its source
/// analysed when it has no analysis, then rendered; waits for it and prints the clip's extent and
/// the segments of the remix.
bool RemixClip(SessionEdit& edit, const Words& words);

/// remix-off T:C: the clip's remix switched off as one undo step (a remixed clip is reverted at
/// once); prints the clip's extent.
bool RemixOff(SessionEdit& edit, const Words& words);

/// remix-split T:C|all: the remixed clip (or every remixed clip of the session) split into one
/// clip per segment of its remix, as one undo step; prints the segment clips. Nothing is posted
/// when no clip is remixed; a named clip without a remix fails.
bool RemixSplit(SessionEdit& edit, const Words& words);

/// The clip's start, end, content offset and length, then one line per segment of its remix:
/// where in its source it starts, its length and the crossfade into it, in samples of the clip.
void PrintRemixedClip(SessionEdit& edit, const SessionEdit::ClipPtr& clip);

} // namespace hvhost
