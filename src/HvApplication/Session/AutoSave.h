#pragma once
// Bringing auto-save up and down with the module (AutoSaveManager, AutoSaveClient).

namespace app::autosave {

/// Starts the auto-save manager (main thread). Documents the document manager adds from then on
/// are offered to its clients.
void Initialize();
/// Stops the auto-save manager; it releases its clients from the last to the first.
void Terminate();

} // namespace app::autosave
