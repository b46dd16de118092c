#pragma once
// The session verbs that group clips and take them out of their groups, and the one that makes
// clips unique (their played audio copied into files of their own).

#include "SessionEditSupport.h"

namespace hvhost {

/// `group [T:C...]`: selects the clips when given, then groups the selection, or dissolves it
/// when it is exactly one group.
bool GroupClips(SessionEdit& edit, const Words& words);
/// `ungroup`: the selected clips leave their groups.
bool UngroupClips(SessionEdit& edit, const Words& words);
/// `ungroup-focus`: the first selected clip leaves its group.
bool UngroupFocusClip(SessionEdit& edit, const Words& words);
/// `make-unique T:C...`: each clip is swapped for a copy playing a new file of the bounced-files
/// folder holding what it played; waits for the files and prints each new clip with its file.
bool MakeUnique(SessionEdit& edit, const Words& words);

} // namespace hvhost
