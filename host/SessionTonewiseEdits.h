#pragma once
// The session verbs of the sound panel: a clip's mix type and adjustments mode, and selecting the
// clips of a mix type.

#include "SessionEditSupport.h"

namespace hvhost {

/// `mixtype T:C [MODE]`: prints "T:C mode=... type=... preset=..."; with a mode, sets it first
/// through the panel's undoable mode action (one history entry).
bool MixType(SessionEdit& edit, const Words& words);
/// `mixtype-select TYPE` (0 to 6 or the type's display name): selects every clip of the type and
/// prints how many.
bool MixTypeSelect(SessionEdit& edit, const Words& words);

} // namespace hvhost
