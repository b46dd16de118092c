#pragma once
// The eight "prefs." console commands of PrefsConsoleMgr. They reach only the application
// settings file, the one prefs system the console knows.

#include "Diagnostics/ConsoleCommand.h"

namespace app::ConsoleCommands {

HV_DECLARE_CONSOLE_COMMAND(PrefsCommit)
HV_DECLARE_CONSOLE_COMMAND(PrefsSystems)
HV_DECLARE_CONSOLE_COMMAND(PrefsLoad)
HV_DECLARE_CONSOLE_COMMAND(PrefsGetValue)
HV_DECLARE_CONSOLE_COMMAND(PrefsSetValue)
HV_DECLARE_CONSOLE_COMMAND(PrefsRemoveKey)
HV_DECLARE_CONSOLE_COMMAND(PrefsView)
HV_DECLARE_CONSOLE_COMMAND(PrefsSignal)


/// Registers the eight commands in their fixed order.
void RegisterPrefsCommands();

} // namespace app::ConsoleCommands
