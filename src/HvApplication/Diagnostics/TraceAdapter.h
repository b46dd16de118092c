#pragma once
// Hands the foundation's trace lines to the host, like LogAdapter does for log records: the newest
// 500 lines wait while no callback is registered; after that each line reaches the callback on
// the thread that traced it. Lines are passed on as they are (they already end with CR LF).

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>

#include "Diagnostics/LogQueue.h"
#include "zvcore/debug/Trace.h"

namespace app::logging {

using TraceCallback = boost::function<void(std::string)>;

class TraceAdapter : public zvcore::debug::TraceHandler {
public:
    /// A capacity of 0 is raised to 1.
    explicit TraceAdapter(uint32_t capacity);
    ~TraceAdapter() override;

    void HandleTrace(const std::string& line) override;

    LogQueue<std::string>& Queue() { return queue_; }

private:
    LogQueue<std::string> queue_;
};

/// The process-wide adapter (capacity 500), made on the first call. It lives until the module
/// unloads and takes itself out of the foundation then, since the foundation holds only a plain
/// pointer to it.
boost::shared_ptr<TraceAdapter> GetTraceAdapter();
/// Installs the process-wide adapter as the foundation's master trace handler.
void InstallTraceAdapter();
/// Replaces the callback and hands it the queued lines before returning.
void RegisterTraceCallback(TraceCallback callback);
/// Later lines queue up again until the next registration.
void UnregisterTraceCallback();

} // namespace app::logging
