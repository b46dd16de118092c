#pragma once
// The "Player." debug console commands, registered at the end of start-up. They tune the player
// and preview a file; no value they set is stored in the settings.

#include "Diagnostics/ConsoleCommand.h"

namespace app::player::ConsoleCommands {

HV_DECLARE_CONSOLE_COMMAND(SetScrubbingFrameRate)
HV_DECLARE_CONSOLE_COMMAND(SetScrubbingFadeLength)
HV_DECLARE_CONSOLE_COMMAND(SetScrubbingRequestQueueSize)
HV_DECLARE_CONSOLE_COMMAND(SetNumOfflineProcessPrefetchBuffers)
HV_DECLARE_CONSOLE_COMMAND(SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback)
HV_DECLARE_CONSOLE_COMMAND(SetInputMonitoring)
HV_DECLARE_CONSOLE_COMMAND(PlayFileOnDisk)


} // namespace app::player::ConsoleCommands
