#pragma once
// The session verb that aligns the speech of one clip to another's timing.

#include "SessionEditSupport.h"

namespace hvhost {

/// align T:C T:C [band=PERCENT] [add=1] [out=FILE.wav]: the reference clip, then the clip to
/// align; waits for the job and prints the renders it ran, the analysis's status and output length
/// and the new document of the aligned audio; with add=1 also the new track holding it (one undo
/// step). out= writes the aligned document to a WAV file.
bool AlignClips(SessionEdit& edit, const Words& words);

} // namespace hvhost
