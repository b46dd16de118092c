#pragma once
// The main (user-interface) thread, seen from the back end.

#include <boost/function.hpp>

namespace hbe::ThreadUtils {

/// True on the registered main thread.
bool IsCallingThreadUIThread();

/// Runs `function` on the main thread. With `alwaysQueue` it is queued on the main-thread queue
/// even when the caller is on the main thread (it runs after the caller's current work); without,
/// it runs at once when the caller is on the main thread and is queued otherwise. Returns at once
/// in the queued case; an empty function is ignored.
void CallFunctionOnUIThread(const boost::function<void()>& function, bool alwaysQueue);

} // namespace hbe::ThreadUtils
