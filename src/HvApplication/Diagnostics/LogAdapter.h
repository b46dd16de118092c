#pragma once
// Hands the foundation's structured log records to the host. The process-wide adapter keeps the
// newest 500 records while the host has no callback registered and gives them, oldest first, to
// the callback it registers; after that each record reaches the callback on the thread that
// logged it. Records pass through untouched: the callback gets the very object that was logged.

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "Diagnostics/LogQueue.h"
#include "zvcore/logging/StructuredLogger.h"

namespace app::logging {

using LogCallback = boost::function<void(boost::shared_ptr<zvcore::logging::LogMessage>)>;

class LogAdapter : public zvcore::logging::IStructuredLogger {
public:
    /// A capacity of 0 is raised to 1.
    explicit LogAdapter(uint32_t capacity);
    ~LogAdapter() override;

    void Log(boost::shared_ptr<zvcore::logging::LogMessage> message) override;

    LogQueue<boost::shared_ptr<zvcore::logging::LogMessage>>& Queue() { return queue_; }

private:
    LogQueue<boost::shared_ptr<zvcore::logging::LogMessage>> queue_;
};

/// The process-wide adapter (capacity 500), made on the first call.
boost::shared_ptr<LogAdapter> GetLogAdapter();
/// Installs the process-wide adapter as the foundation's structured logger.
void InstallLogAdapter();
/// Replaces the callback and hands it the queued records before returning.
void RegisterLogCallback(LogCallback callback);
/// Later records queue up again until the next registration.
void UnregisterLogCallback();

} // namespace app::logging
