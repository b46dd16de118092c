#pragma once
// The session verb that bounces part of a session into a new file of its bounced-files folder.

#include "SessionEditSupport.h"

namespace hvhost {

/// bounce track|range|clips-in-range|clips: the one selected track, the time selection, the
/// selected clips cut to it, or the selected clips over their extent; waits for the render and
/// prints the file with the range it holds.
bool Bounce(SessionEdit& edit, const Words& words);

} // namespace hvhost
