/*
 * Keeps the last requested flags in one process-wide atomic, so a request from one thread replaces
 * another thread's.
 */
#include "Transport/SystemAwake.h"

#include <atomic>
#include <cstdio>

#include "zvcore/debug/Trace.h"

namespace app {

namespace {
std::atomic<uint32_t> gExecutionState{kExecutionState_Continuous};
}

uint32_t SetThreadExecutionState(uint32_t flags)
{
    static zvcore::debug::TraceChannel channel("HvLog.Transport", 5);
    char text[64];
    std::snprintf(text, sizeof text, "SetThreadExecutionState 0x%08X", flags);
    channel(text);
    // Storing and fetching are one step, so no concurrent request is lost between them.
    return gExecutionState.exchange(flags);
}

uint32_t GetThreadExecutionState() { return gExecutionState.load(); }

} // namespace app
