#pragma once
// The session verbs that select clips by track, session and play position, and that set the
// selected clips' properties (lock, loop, mute, hue), a clip's name, and clear the warnings.

#include "SessionEditSupport.h"

namespace hvhost {

/// `select-all`: adds every clip of the session.
bool SelectAllClips(SessionEdit& edit, const Words& words);
/// `select-track-clips [all|from]`: only the clips of the last selected track, all of them or
/// those ending after the play position.
bool SelectTrackClips(SessionEdit& edit, const Words& words);
/// `select-session [from|before]`: only the clip tracks' clips ending after the play position, or
/// starting before it.
bool SelectSessionClips(SessionEdit& edit, const Words& words);
/// `select-next`: the next clip or group of the last selected track.
bool SelectNextClip(SessionEdit& edit, const Words& words);
/// `toggle-track-clips ROW`: the row's clips on, or off when all are on.
bool ToggleTrackClips(SessionEdit& edit, const Words& words);
/// `lock on|off`, `loop-clips on|off`, `mute on|off`: the selected clips.
bool SwitchClips(SessionEdit& edit, const Words& words);
/// `rename T:C NAME`: the rest of the line is the name.
bool RenameClip(SessionEdit& edit, const Words& words);
/// `clip-hue HUE`: the selected clips' hue in degrees.
bool SetClipsHue(SessionEdit& edit, const Words& words);
/// `dismiss-warnings`: clears every audio clip's alert.
bool DismissClipWarnings(SessionEdit& edit, const Words& words);

} // namespace hvhost
