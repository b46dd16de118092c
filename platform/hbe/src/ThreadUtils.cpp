#include "hbe/ThreadUtils.h"

#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace hbe::ThreadUtils {

// Never claims the main-thread role: a worker asking first must not become the UI thread.
bool IsCallingThreadUIThread() { return zvcore::threads::CurrentThreadIsRegisteredMainThread(); }

void CallFunctionOnUIThread(const boost::function<void()>& function, bool alwaysQueue)
{
    if (!function)
        return;
    if (!alwaysQueue && IsCallingThreadUIThread()) {
        function();
        return;
    }
    zvcore::threads::MainThreadQueue::Get().Post(function);
}

} // namespace hbe::ThreadUtils
