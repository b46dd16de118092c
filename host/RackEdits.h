#pragma once
// The host's verbs on effects racks: the rack the effects-rack context shows (a session's
// selected track or clip, a waveform document's own rack), edited undoably through the context,
// and the session's rack mode. Session verbs are rows of the table in SessionEdits.cpp; the same
// rack verbs run on a waveform document through RunRackEdit.

#include <optional>
#include <string>

#include "EditSupport.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

class SessionEdit;

/// `rack-mode [clip|track]`: switches which racks the sessions edit (kept in the settings) and
/// prints the mode and the rack the context shows.
bool RackMode(SessionEdit& edit, const Words& words);

/// `rack-remove SLOT`, `rack-move FROM TO`, `rack-power on|off`, `slot-power SLOT on|off` on the
/// rack the context shows of the session (its one selected track's, or its selected clip's in
/// clip mode): one history entry each, then the rack is printed.
bool RackEditOfSession(SessionEdit& edit, const Words& words);

/// `racks`: each row's rack and each clip's that has one, with their effects.
bool ListRacks(SessionEdit& edit, const Words& words);
/// `add-effect ID`: the effect into the next free slot of each rack the mode addresses.
bool AddEffect(SessionEdit& edit, const Words& words);
/// `automation ROW off|read|write|latch|touch`: the track's automation mode.
bool Automation(SessionEdit& edit, const Words& words);

/// The same verbs on the document's own effects rack. Empty when the verb is none of them.
std::optional<bool> RunRackEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

} // namespace hvhost
