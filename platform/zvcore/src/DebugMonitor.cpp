/*
 * Keeps named callbacks that write debug text to a stream, and runs them by name. One mutex guards
 * the map and is held for lookups and changes, but not while a callback runs.
 */
#include "zvcore/debug/DebugMonitor.h"

#include <map>
#include <mutex>

namespace zvcore::debug {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, DebugMonitorCallback> callbacks;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void RegisterDebugMonitorCallback(const std::string& name, DebugMonitorCallback callback)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.mutex);
    // A callback already registered under this name is replaced.
    registry.callbacks[name] = std::move(callback);
}

void UnregisterDebugMonitorCallback(const std::string& name)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.mutex);
    registry.callbacks.erase(name);
}

bool RunDebugMonitorCallback(const std::string& name, UTF16StringStream& out)
{
    // A copy, so that it can run after the lock is released: the mutex is not recursive, and a
    // callback that registers or unregisters would otherwise deadlock. It follows that a callback
    // may still be running when its unregistration returns.
    DebugMonitorCallback callback;
    {
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.mutex);
        auto it = registry.callbacks.find(name);
        // A name registered with an empty callback is treated as unknown.
        if (it == registry.callbacks.end() || !it->second)
            return false;
        callback = it->second;
    }
    callback(out);
    return true;
}

std::vector<std::string> GetDebugMonitorNames()
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.mutex);
    std::vector<std::string> names;
    // The map yields the names in sorted order.
    for (const auto& [name, callback] : registry.callbacks)
        names.push_back(name);
    return names;
}

} // namespace zvcore::debug
