/*
 * Connects the foundation's structured logger to one process-wide queue, which either stores a
 * record or delivers it.
 */
#include "Diagnostics/LogAdapter.h"

namespace app::logging {

namespace {
constexpr uint32_t kProcessCapacity = 500;
}

LogAdapter::LogAdapter(uint32_t capacity) : queue_(capacity, "log") {}

LogAdapter::~LogAdapter() = default;

void LogAdapter::Log(boost::shared_ptr<zvcore::logging::LogMessage> message) { queue_.Push(std::move(message)); }

boost::shared_ptr<LogAdapter> GetLogAdapter()
{
    // Initialisation of a local static is thread-safe, so threads logging first at the same moment
    // still share one adapter.
    static const boost::shared_ptr<LogAdapter> adapter(new LogAdapter(kProcessCapacity));
    return adapter;
}

void InstallLogAdapter() { zvcore::logging::SetStructuredLogger(GetLogAdapter()); }

void RegisterLogCallback(LogCallback callback) { GetLogAdapter()->Queue().SetCallback(std::move(callback)); }

// Waits for a delivery running on another thread, because the queue holds its mutex during
// callbacks.
void UnregisterLogCallback() { GetLogAdapter()->Queue().ClearCallback(); }

} // namespace app::logging
