#pragma once
// The session verbs of clip loudness: measuring clips, and matching them to a target.

#include "SessionEditSupport.h"

namespace hvhost {

/// `measure-loudness [T:C...] [type=NAME]`: one line per clip, "T:C READING UNIT" or "T:C none".
bool MeasureLoudness(SessionEdit& edit, const Words& words);
/// `match-clip-loudness [T:C...] type=NAME target=V [tolerance=T] [per-clip=1]`: the clips'
/// readings and their new gains in dB, as one history entry.
bool MatchClipLoudness(SessionEdit& edit, const Words& words);

} // namespace hvhost
