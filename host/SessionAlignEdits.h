#pragma once
// The session verb that aligns the speech of one clip to another's timing.

#include "SessionEditSupport.h"

namespace hvhost {

/// align T:C T:C [band=PERCENT]: the reference clip, then the clip to align; waits for the job and
/// prints the renders it ran and the analysis's status and output length.
bool AlignClips(SessionEdit& edit, const Words& words);

} // namespace hvhost
