#pragma once
// A usage logger that records every event and group, for tests of the producers of usage events.
// Header-only: suites that use it link zvcore already. Install it for a scope with
// `hvtest::InstalledUsageLogger`.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zvcore/config/UsageLogger.h"

namespace hvtest {

class RecordingUsageLogger : public zvcore::config::UsageLogger {
public:
    struct Event {
        std::string category;
        std::string subcategory; // empty for a null subcategory
        std::string value;
        std::string data;
        friend bool operator==(const Event&, const Event&) = default;
    };

    class Group : public zvcore::config::UsageLoggerGroup {
    public:
        Event opened;
        std::vector<std::pair<std::string, std::string>> pairs;
        void AddToGroup(const char* key, const std::string& value) override { pairs.emplace_back(key, value); }
    };

    using UsageLogger::LogEvent;
    using UsageLogger::NewDataGroup;

    void LogEvent(const char* category, const char* subcategory, const std::string& value,
                  const std::string& data) override
    {
        events.push_back({category, subcategory ? subcategory : "", value, data});
    }

    std::shared_ptr<zvcore::config::UsageLoggerGroup> NewDataGroup(const char* category, const char* subcategory,
                                                                   const std::string& value,
                                                                   const std::string& data) override
    {
        auto group = std::make_shared<Group>();
        group->opened = {category, subcategory ? subcategory : "", value, data};
        groups.push_back(group);
        return group;
    }

    std::string GetSessionInfo() override { return sessionInfo; }

    std::vector<Event> events;
    std::vector<std::shared_ptr<Group>> groups;
    std::string sessionInfo;
};

/// Installs a fresh recording logger for its lifetime and removes it (installs none) afterwards.
class InstalledUsageLogger {
public:
    InstalledUsageLogger() : logger_(std::make_shared<RecordingUsageLogger>())
    {
        zvcore::config::UsageLogger::Set(logger_);
    }
    ~InstalledUsageLogger() { zvcore::config::UsageLogger::Set(nullptr); }
    InstalledUsageLogger(const InstalledUsageLogger&) = delete;
    InstalledUsageLogger& operator=(const InstalledUsageLogger&) = delete;

    RecordingUsageLogger& operator*() const { return *logger_; }
    RecordingUsageLogger* operator->() const { return logger_.get(); }

private:
    std::shared_ptr<RecordingUsageLogger> logger_;
};

} // namespace hvtest
