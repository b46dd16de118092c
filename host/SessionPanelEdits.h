#pragma once
// The session verbs of the sound panel's sections: a section's parameters for a clip (or for the
// selected clips together) as the panel reads them, and panel writes of normalised values, each
// line one history entry.

#include "SessionEditSupport.h"

namespace hvhost {

/// `panel T:C|selected SECTION`: one line per parameter, "ID NAME NORMALIZED PHYSICAL CODE" (the
/// code is the section's answer: 0 read, 3 no value, 5 the clips differ, ...).
bool Panel(SessionEdit& edit, const Words& words);
/// `panel-set T:C|selected SECTION ID=VALUE...`: writes the normalised values in the order given
/// through the panel's parameter action (one history entry for the line), waits for the work they
/// start, then prints the parameters whose reading changed, as `panel` does.
bool PanelSet(SessionEdit& edit, const Words& words);

} // namespace hvhost
