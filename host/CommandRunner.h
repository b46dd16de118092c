#pragma once
// The host's run loop: one console command after another, each followed by the main-thread work it
// caused. Kept apart from main() so the loop itself can be tested in-process.

#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// Pumps the main-thread queue until nothing in it is due and the back end is idle: no operation
/// waits, runs, or has ended without its finished signal having been delivered. Calls posted for
/// later are left for later. Main thread only.
void Settle();

/// Runs each command line on `out`, flushing after each and settling before the next one.
/// False when a command was unknown or failed (the later ones still run).
bool RunCommands(const std::vector<std::string>& commands, zvcore::UTF16OutputStream& out);

} // namespace hvhost
