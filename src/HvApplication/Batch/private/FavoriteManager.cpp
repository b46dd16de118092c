#include "Batch/FavoriteManager.h"

namespace app {

FavoriteManager& FavoriteManager::Get()
{
    static FavoriteManager instance;
    return instance;
}

// No favorite kind exists yet, so there is nothing to read; and an empty list that was never read
// must not replace the user's favorites file, so nothing is written either.
void FavoriteManager::Initialize(bool) {}

void FavoriteManager::SerializeToDisk() {}

} // namespace app
