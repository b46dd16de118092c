#pragma once
// The session verbs that group clips and take them out of their groups.

#include "SessionEditSupport.h"

namespace hvhost {

/// `group [T:C...]`: selects the clips when given, then groups the selection, or dissolves it
/// when it is exactly one group.
bool GroupClips(SessionEdit& edit, const Words& words);
/// `ungroup`: the selected clips leave their groups.
bool UngroupClips(SessionEdit& edit, const Words& words);
/// `ungroup-focus`: the first selected clip leaves its group.
bool UngroupFocusClip(SessionEdit& edit, const Words& words);

} // namespace hvhost
