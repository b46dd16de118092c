#pragma once
// The session verbs that split and razor clips and remove them.

#include "SessionEditSupport.h"

namespace hvhost {

/// `split [all]`: the selected clips (all clips when none is selected, or with `all`) at both
/// edges of the time selection, else at the play position.
bool SplitClips(SessionEdit& edit, const Words& words);
/// `razor TIME [T:C...] [select]`: the clips named (every clip for none) at TIME; `select`
/// selects the pieces.
bool RazorClips(SessionEdit& edit, const Words& words);
/// `remove [T:C...]`: the clips named, else the selected ones.
bool RemoveClips(SessionEdit& edit, const Words& words);

} // namespace hvhost
