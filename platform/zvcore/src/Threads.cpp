/*
 * Remembers one thread as the main thread and answers whether the caller is on it. The id is the
 * kernel's thread id, cached per thread, and 0 means that none is set yet.
 */
#include "zvcore/threads/Threads.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

#include "zvcore/debug/Assert.h"

namespace zvcore::threads {

namespace {
std::atomic<uint64_t> gMainThread{0};
}

uint64_t GetCurrentThreadID()
{
    thread_local const uint64_t id = static_cast<uint64_t>(::syscall(SYS_gettid));
    return id;
}

void RegisterMainThread() { gMainThread.store(GetCurrentThreadID()); }

bool CurrentThreadIsMainThread()
{
    uint64_t main = gMainThread.load();
    if (main == 0) {
        // Nobody registered: the first thread to ask is the main thread.
        uint64_t expected = 0;
        // If several threads ask at once, only one exchange succeeds; the reload gives the losers
        // the winner's id.
        gMainThread.compare_exchange_strong(expected, GetCurrentThreadID());
        main = gMainThread.load();
    }
    return main == GetCurrentThreadID();
}

// Unlike CurrentThreadIsMainThread, this never claims the role for the caller.
bool CurrentThreadIsRegisteredMainThread()
{
    const uint64_t main = gMainThread.load();
    return main != 0 && main == GetCurrentThreadID();
}

uint64_t MainThreadID() { return gMainThread.load(); }

bool AssertMainThread(const char* file, int line, const char* function)
{
    if (CurrentThreadIsMainThread())
        return true;
    debug::BreakAfterAssertDialog(nullptr, "CurrentThreadIsMainThread()", "called off the main thread",
                                  file, line, function);
    return false;
}

} // namespace zvcore::threads
