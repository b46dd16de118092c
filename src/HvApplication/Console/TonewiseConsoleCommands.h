#pragma once
// The "tonewise." debug console commands: the sound panel's modes, mix types and sections as the
// model library defines them.

#include "Diagnostics/ConsoleCommand.h"

namespace app::ConsoleCommands {

/// "tonewise.modes": one line per mode (its mix type and sections), then one per mix type.
HV_DECLARE_CONSOLE_COMMAND(ListTonewiseModes)
/// "tonewise.sections MODE": each section the mode shows, with its parameters and controls.
HV_DECLARE_CONSOLE_COMMAND(ListTonewiseSections)

/// Registers both with the console; the panel's start-up step does, so they come with the panel.
void RegisterTonewiseConsoleCommands();

} // namespace app::ConsoleCommands
