#include "Console/PlayerConsoleCommands.h"

namespace app::player::ConsoleCommands {

namespace {

// This platform has no player yet, so no player command can act; each says so instead of
// pretending to succeed.
void AnswerNotAvailable(const zvcore::console::Command& command, zvcore::UTF16OutputStream& out)
{
    out << command.GetName() << u" is not available yet: this build has no player." << zvcore::endl;
}

} // namespace

#define HV_DEFINE_PLAYER_COMMAND(Name)                                                                 \
    void Name::Execute(const zvcore::UTF16String&, zvcore::UTF16OutputStream& out)                   \
    {                                                                                                  \
        AnswerNotAvailable(*this, out);                                                                \
    }

HV_DEFINE_PLAYER_COMMAND(SetScrubbingFrameRate)
HV_DEFINE_PLAYER_COMMAND(SetScrubbingFadeLength)
HV_DEFINE_PLAYER_COMMAND(SetScrubbingRequestQueueSize)
HV_DEFINE_PLAYER_COMMAND(SetNumOfflineProcessPrefetchBuffers)
HV_DEFINE_PLAYER_COMMAND(SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback)
HV_DEFINE_PLAYER_COMMAND(SetInputMonitoring)
HV_DEFINE_PLAYER_COMMAND(PlayFileOnDisk)

} // namespace app::player::ConsoleCommands
