#pragma once
// Whether the program's event loop runs: work raised before it does (start-up alerts) waits for it.

namespace hvcore::utility {

/// True while the host or a test pumps the main-thread queue. Any thread.
bool IsEventLoopRunning();

} // namespace hvcore::utility
