#include "Session/AutoSave.h"

namespace app::autosave {

// No document kind can be saved yet, so there is nothing to schedule or recover.
void Initialize() {}

void Terminate() {}

} // namespace app::autosave
