#pragma once
// The "Player." debug console commands, registered at the end of start-up. They tune the player
// and preview a file; no value they set is stored in the settings.

#include "zvcore/console/Console.h"

namespace app::player::ConsoleCommands {

// Each command is built from the name and help text it is registered with.
#define HV_DECLARE_PLAYER_COMMAND(Name)                                                                \
    class Name : public zvcore::console::Command {                                                   \
    public:                                                                                            \
        using zvcore::console::Command::Command;                                                       \
        void Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out) override;  \
        static zvcore::console::Command* Create(const zvcore::UTF16String& name,                      \
                                                const zvcore::UTF16String& help);                      \
    };

HV_DECLARE_PLAYER_COMMAND(SetScrubbingFrameRate)
HV_DECLARE_PLAYER_COMMAND(SetScrubbingFadeLength)
HV_DECLARE_PLAYER_COMMAND(SetScrubbingRequestQueueSize)
HV_DECLARE_PLAYER_COMMAND(SetNumOfflineProcessPrefetchBuffers)
HV_DECLARE_PLAYER_COMMAND(SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback)
HV_DECLARE_PLAYER_COMMAND(SetInputMonitoring)
HV_DECLARE_PLAYER_COMMAND(PlayFileOnDisk)

#undef HV_DECLARE_PLAYER_COMMAND

} // namespace app::player::ConsoleCommands
