#include "Asset/ClipboardManager.h"

namespace app {

ClipboardManager& ClipboardManager::Get()
{
    static ClipboardManager manager;
    return manager;
}

// There are no clipboard kinds yet, so there is nothing to create or release.
void ClipboardManager::Initialize() { initialized_ = true; }

void ClipboardManager::Terminate() { initialized_ = false; }

} // namespace app
