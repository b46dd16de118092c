#pragma once
// A usage logger that keeps what it is given, for tests of what reaches the installed logger.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zvcore/config/UsageLogger.h"

namespace hvtest {

struct LoggedEvent {
    std::string category, subcategory, value, data;
    bool hasSubcategory = false;
    bool operator==(const LoggedEvent&) const = default;
};

class RecordingGroup : public zvcore::config::UsageLoggerGroup {
public:
    void AddToGroup(const char* key, const std::string& value) override { pairs.emplace_back(key, value); }
    std::vector<std::pair<std::string, std::string>> pairs;
};

class RecordingLogger : public zvcore::config::UsageLogger {
public:
    using zvcore::config::UsageLogger::LogEvent;
    using zvcore::config::UsageLogger::NewDataGroup;

    void LogEvent(const char* category, const char* subcategory, const std::string& value,
                  const std::string& data) override
    {
        events.push_back({category, subcategory ? subcategory : "", value, data, subcategory != nullptr});
        if (onEvent)
            onEvent();
    }
    std::shared_ptr<zvcore::config::UsageLoggerGroup> NewDataGroup(const char* category, const char* subcategory,
                                                                   const std::string& value,
                                                                   const std::string& data) override
    {
        groups.push_back({category, subcategory ? subcategory : "", value, data, subcategory != nullptr});
        lastGroup = std::make_shared<RecordingGroup>();
        return lastGroup;
    }
    std::string GetSessionInfo() override { return "session"; }
    void Anonymize(std::string text, std::string& result) override { result = "anonymous"; }

    std::vector<LoggedEvent> events;
    std::vector<LoggedEvent> groups;
    std::shared_ptr<RecordingGroup> lastGroup;
    std::function<void()> onEvent;
};

} // namespace hvtest
