#pragma once
// The session verb that remixes a clip's music to a new duration.

#include "SessionEditSupport.h"

namespace hvhost {

/// remix T:C SECONDS [exact=1]: the clip's remix switched on with the target (stretched to it
/// exactly with exact=1), its source analysed when it has no analysis, then rendered; waits for it
/// and prints the clip's extent and the segments of the remix. Not an entry of the history.
bool RemixClip(SessionEdit& edit, const Words& words);

/// The clip's start, end, content offset and length, then one line per segment of its remix:
/// where in its source it starts, its length and the crossfade into it, in samples of the clip.
void PrintRemixedClip(SessionEdit& edit, const SessionEdit::ClipPtr& clip);

} // namespace hvhost
