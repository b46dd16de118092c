#pragma once
// The process's usage logger: one installed logger that producers of usage events fetch with
// `UsageLogger::Get` for each report (skipping it when none is installed) and that the host
// replaces with `UsageLogger::Set`.
//
// Categories and subcategories are zero-terminated 8-bit texts; a subcategory may be null. The
// convenience overloads reach the abstract ones through the virtual table, so a logger that
// overrides the four-argument `LogEvent` and `NewDataGroup` sees every event and every group.
// A derived class that overrides them should say `using UsageLogger::LogEvent;` (and the same for
// `NewDataGroup`) to keep the convenience overloads visible.

#include <memory>
#include <string>

#include "zvcore/UTF16String.h"

namespace zvcore::config {

/// Key/value pairs gathered under one usage record.
class UsageLoggerGroup {
public:
    virtual ~UsageLoggerGroup();
    virtual void AddToGroup(const char* key, const std::string& value) = 0;
};

class UsageLogger {
public:
    virtual ~UsageLogger();

    /// Logs the value with an empty data text. A null value is logged as an empty text.
    virtual void LogEvent(const char* category, const char* subcategory, const char* value);
    /// Logs the value, converted to UTF-8, with an empty data text.
    virtual void LogEvent(const char* category, const char* subcategory, const UTF16String& value);
    virtual void LogEvent(const char* category, const char* subcategory, const std::string& value,
                          const std::string& data) = 0;

    /// A group without subcategory and with an empty data text.
    virtual std::shared_ptr<UsageLoggerGroup> NewDataGroup(const char* category, const std::string& value);
    virtual std::shared_ptr<UsageLoggerGroup> NewDataGroup(const char* category, const char* subcategory,
                                                           const std::string& value,
                                                           const std::string& data) = 0;

    virtual std::string GetSessionInfo() = 0;
    /// Leaves `result` untouched; loggers that can anonymise text override it.
    virtual void Anonymize(std::string text, std::string& result);

    /// The installed logger; empty while none is. Each caller gets its own reference, so a logger
    /// stays alive while a caller still uses it, also after it was replaced. Thread-safe.
    static std::shared_ptr<UsageLogger> Get();
    /// Installs the logger (an empty pointer removes it). The previous one is released outside
    /// the holder's lock. Thread-safe.
    static void Set(std::shared_ptr<UsageLogger> logger);
};

} // namespace zvcore::config
