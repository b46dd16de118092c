#pragma once
// The session verbs of the program's multitrack clipboard: copy, cut, paste and a listing of what
// it holds.

#include "SessionEditSupport.h"

namespace hvhost {

/// `copy`: the selected clips, cut down to the time selection; prints what the clipboard holds.
bool CopyClips(SessionEdit& edit, const Words& words);
/// `cut`: copies, then removes the selected clips or lifts the time selection out of them.
bool CutClips(SessionEdit& edit, const Words& words);
/// `paste`: the clipboard at the time selection or the play position, from the first selected
/// track on.
bool PasteClips(SessionEdit& edit, const Words& words);
/// `clipboard`: the time selection the copy was made with, one line per clip (its source track's
/// key, times, lock and crossfade partners) and one per remembered group.
bool ListClipboard(SessionEdit& edit, const Words& words);

} // namespace hvhost
