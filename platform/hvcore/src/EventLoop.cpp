/*
 * Asks the main-thread queue whether it is being pumped, keeping no state.
 */
#include "hvcore/utility/EventLoop.h"

#include "zvcore/threads/MainThreadQueue.h"

namespace hvcore::utility {

bool IsEventLoopRunning() { return zvcore::threads::MainThreadQueue::Get().IsPumping(); }

} // namespace hvcore::utility
