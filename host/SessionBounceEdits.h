#pragma once
// The session verbs that render part of a session into a new file and put it back: bounce (a new
// track holding one clip of the file) and merge (one clip in place of the clips it mixes).

#include "SessionEditSupport.h"

namespace hvhost {

/// bounce track|range|clips-in-range|clips: the one selected track, the time selection, the
/// selected clips cut to it, or the selected clips over their extent; waits for the render and
/// prints the file with the range it holds, then the new track's row and its clip.
bool Bounce(SessionEdit& edit, const Words& words);
/// merge [T:C...]: selects the clips when given, then merges the selection; waits for the render
/// and prints the new clip with its file.
bool Merge(SessionEdit& edit, const Words& words);

} // namespace hvhost
