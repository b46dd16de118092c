#include "Session/AutoSave.h"

#include "Session/AutoSaveManager.h"

namespace app::autosave {

void Initialize() { AutoSaveManager::GetInstance().Initialize(); }

void Terminate() { AutoSaveManager::GetInstance().Terminate(); }

} // namespace app::autosave
