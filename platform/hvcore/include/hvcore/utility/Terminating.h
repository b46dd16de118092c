#pragma once
// Whether the program is shutting down. Work that finishes on other threads asks before it hands
// results to objects that may be going away.

namespace hvcore::utility {

/// True from the start of the application's termination until it is initialised again. Safe from
/// any thread.
bool IsTerminating();
/// Raised by the initializer as termination begins, lowered as initialisation begins.
void SetTerminating(bool terminating);

} // namespace hvcore::utility
