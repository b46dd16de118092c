#pragma once
// Calling a function on the main thread from another thread and waiting for it.

#include <optional>
#include <utility>

#include <boost/function.hpp>

namespace zvcore::threads {

/// Runs `call` on the main thread (through the main-thread queue) and waits for it to finish; on
/// the main thread itself it runs at once. `timeoutMs` bounds the wait for the main thread to
/// start the call (negative: no bound). True when the call ran. False when it did not start in
/// time: it is then withdrawn and never runs, so it may safely refer to the caller's locals. A
/// call that has started is waited for to its end. An exception thrown by the call is thrown
/// again on the calling thread. An empty function gives false. A thread with a blocking hook
/// (BlockingHook.h) tells it around the wait, and a wait for the start ends at the hook's bound;
/// a hook may carry the call to the main thread itself, under the same rules.
bool CallFunctionOnMainThread(const boost::function<void()>& call, int timeoutMs);

/// The same for a call with a result: empty when the call did not run in time.
template <class T>
std::optional<T> CallFunctionOnMainThreadForResult(const boost::function<T()>& call, int timeoutMs)
{
    if (call.empty())
        return std::nullopt;
    std::optional<T> result;
    if (!CallFunctionOnMainThread([&result, &call] { result.emplace(call()); }, timeoutMs))
        return std::nullopt;
    return result;
}

} // namespace zvcore::threads
