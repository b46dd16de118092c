#pragma once
// Auto-save of open documents and the crash-recovery client that goes with it.

namespace app::autosave {

/// Starts the auto-save manager and registers its crash-recovery client.
void Initialize();
/// Stops the auto-save manager.
void Terminate();

} // namespace app::autosave
