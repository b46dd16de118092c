#pragma once
// Turns the user's actions into at most one usage event per idle countdown (60 seconds on the
// main-thread queue's clock): the first action arms the countdown, later ones only replace the
// name, and when it runs out one "Action"/"Activity" event carries the name given last.

namespace app {

/// Call on the main thread. `action` is a zero-terminated name; null counts as empty.
void IdleTimeEvent(const char* action);

} // namespace app
