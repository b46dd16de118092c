#pragma once
// The session verbs of the sound panel: a clip's mix type and adjustments mode, selecting the clips
// of a mix type, and one panel control of a clip's effects.

#include "SessionEditSupport.h"

namespace hvhost {

/// `mixtype T:C [MODE]`: prints "T:C mode=... type=... preset=..."; with a mode, sets it first
/// through the panel's undoable mode action (one history entry).
bool MixType(SessionEdit& edit, const Words& words);
/// `mixtype-select TYPE` (0 to 6 or the type's display name): selects every clip of the type and
/// prints how many.
bool MixTypeSelect(SessionEdit& edit, const Words& words);

/// `panel-control T:C EFFECT-ID on|off [remove]` and `panel-control T:C EFFECT-ID set PARAM=VALUE`:
/// the panel control of the clip's mode (else of the first mode) that drives the effect, switched
/// or given a normalised section value through its mappings; prints the clip's rack ("slot N ID
/// on|off") and, for set, the value read back ("param ID VALUE code CODE").
bool PanelControl(SessionEdit& edit, const Words& words);

} // namespace hvhost
