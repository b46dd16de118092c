#include "Transport/DirectAudioSequencePlaybackManager.h"

namespace app {

DirectAudioSequencePlaybackManager& DirectAudioSequencePlaybackManager::Get()
{
    static DirectAudioSequencePlaybackManager instance;
    return instance;
}

// Previews need a player, which this platform cannot make yet, so none is ever running.
void DirectAudioSequencePlaybackManager::Terminate() {}

} // namespace app
