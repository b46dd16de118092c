#pragma once
// The session verbs of the sound panel's sections: a section's parameters for a clip (or for the
// selected clips together) as the panel reads them, panel writes of normalised values, each line
// one history entry, and the session's configurations (a clip's settings kept under a name and
// given to other clips).

#include "SessionEditSupport.h"

namespace hvhost {

/// `panel T:C|selected SECTION`: one line per parameter, "ID NAME NORMALIZED PHYSICAL CODE" (the
/// code is the section's answer: 0 read, 3 no value, 5 the clips differ, ...).
bool Panel(SessionEdit& edit, const Words& words);
/// `panel-set T:C|selected SECTION ID=VALUE...`: writes the normalised values in the order given
/// through the panel's parameter action (one history entry for the line), waits for the work they
/// start, then prints the parameters whose reading changed, as `panel` does.
bool PanelSet(SessionEdit& edit, const Words& words);

/// `panel-save T:C NAME`: keeps the clip's panel settings (its mode and, per section of the mode,
/// the values a person sets) as the session's configuration NAME, replacing one of that name;
/// prints "saved "NAME" GUID mode=MODE sections=N". Saved with the session.
bool PanelSave(SessionEdit& edit, const Words& words);
/// `panel-configs`: one line per configuration of the session, "configuration "NAME" GUID
/// mode=MODE", then a line per section, "  SECTION NAME=VALUE...".
bool PanelConfigs(SessionEdit& edit, const Words& words);
/// `panel-apply NAME T:C...|selected`: gives the clips the configuration's mode and settings as
/// one history entry; prints "applied "NAME" to N clips".
bool PanelApply(SessionEdit& edit, const Words& words);

} // namespace hvhost
