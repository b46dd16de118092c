#pragma once
// One structured log record: a level, a dotted category, a message and named fields, stamped with
// the time and the thread that made it. Records are shared (boost::shared_ptr) and not changed
// once handed to the structured logger.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvcore::logging {

enum class LogLevel { Debug, Info, Warning, Error, Critical };

/// "debug", "info", "warning", "error", "critical".
const char* LogLevelName(LogLevel level);

class LogMessage {
public:
    using Field = std::pair<std::string, std::string>;
    using Clock = std::chrono::system_clock;

    /// Stamps the record with the current time and thread. Texts are UTF-8.
    LogMessage(LogLevel level, std::string category, std::string text);

    LogLevel GetLevel() const { return level_; }
    const std::string& GetCategory() const { return category_; }
    const std::string& GetText() const { return text_; }
    Clock::time_point GetTime() const { return time_; }
    uint64_t GetThreadID() const { return threadID_; }

    /// Fields keep the order they were added in; a key may appear more than once.
    LogMessage& AddField(std::string key, std::string value);
    const std::vector<Field>& GetFields() const { return fields_; }

    /// One line without line end: "<UTC time> <level> <category> text key=value ...", where a value
    /// holding blanks, quotes or control characters is quoted with C escapes.
    std::string Format() const;

private:
    LogLevel level_;
    std::string category_;
    std::string text_;
    std::vector<Field> fields_;
    Clock::time_point time_;
    uint64_t threadID_;
};

} // namespace zvcore::logging
