#include "Transport/DirectFilePlaybackManager.h"

namespace app {

DirectFilePlaybackManager& DirectFilePlaybackManager::Get()
{
    static DirectFilePlaybackManager instance;
    return instance;
}

// Previews need a player, which this platform cannot make yet, so none is ever running.
void DirectFilePlaybackManager::Terminate() {}

} // namespace app
