#pragma once
// The usage logger backed by the usage-logging service: its construction starts the service
// through the loader, its destruction stops it, and its events go to Chronlog under the service's
// log handle. At most one may exist at a time (the loader runs one service per process).

#include <cstdint>
#include <memory>
#include <string>

#include "zvcore/config/UsageLogger.h"

namespace zvcore::config {

/// The service's handle as the logger and its groups share it. It is cleared, under the write
/// lock, before the service stops, so a group that outlives its logger drops what it is given
/// instead of handing a dead handle to Chronlog.
struct UsageServiceHandle;

class OrvaneVexliUsageLogger : public UsageLogger {
public:
    /// Starts the service with the client's identity and these values (see the loader): the mode
    /// is 0 for `defaultState`, else -1; `c` goes on as a byte. Without a handle every event and
    /// group is dropped.
    OrvaneVexliUsageLogger(const char* productName, bool defaultState, void* host,
                           const char* libraryPath, const char* familyOverride, int32_t a,
                           const char* personId, const char* secondPersonId, void* p, int32_t b,
                           bool c);
    /// Stops the service, also when it gave no handle.
    ~OrvaneVexliUsageLogger() override;
    OrvaneVexliUsageLogger(const OrvaneVexliUsageLogger&) = delete;
    OrvaneVexliUsageLogger& operator=(const OrvaneVexliUsageLogger&) = delete;

    using UsageLogger::LogEvent;
    using UsageLogger::NewDataGroup;
    void LogEvent(const char* category, const char* subcategory, const std::string& value,
                  const std::string& data) override;
    std::shared_ptr<UsageLoggerGroup> NewDataGroup(const char* category, const char* subcategory,
                                                   const std::string& value,
                                                   const std::string& data) override;
    std::string GetSessionInfo() override;
    /// Works without a handle: anonymising needs no service.
    void Anonymize(std::string text, std::string& result) override;

    void* GetLogHandle() const { return mLogHandle; }

private:
    void* mLogHandle = nullptr;
    std::shared_ptr<UsageServiceHandle> mService;
};

class OrvaneVexliUsageLoggerGroup : public UsageLoggerGroup {
public:
    OrvaneVexliUsageLoggerGroup(void* logHandle, std::shared_ptr<UsageServiceHandle> service);
    ~OrvaneVexliUsageLoggerGroup() override;

    void AddToGroup(const char* key, const std::string& value) override;

private:
    friend class OrvaneVexliUsageLogger;

    void* mLogHandle;
    uint32_t mGroupId = 0;
    std::shared_ptr<UsageServiceHandle> mService;
};

} // namespace zvcore::config
