/*
 * Holds one log record and renders it as text. The time and thread are taken when the message is
 * built, so formatting it later does not change the time shown. AddField returns the message so
 * that calls can be chained, and Format writes the fields in the order they were added.
 */
#include "zvcore/logging/LogMessage.h"

#include <cstdio>
#include <ctime>

#include "zvcore/threads/Threads.h"

namespace zvcore::logging {

const char* LogLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Critical: return "critical";
    }
    // Reached by a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

LogMessage::LogMessage(LogLevel level, std::string category, std::string text)
    : level_(level),
      category_(std::move(category)),
      text_(std::move(text)),
      time_(Clock::now()),
      threadID_(threads::GetCurrentThreadID())
{
}

LogMessage& LogMessage::AddField(std::string key, std::string value)
{
    fields_.emplace_back(std::move(key), std::move(value));
    return *this;
}

namespace {

bool NeedsQuotes(const std::string& value)
{
    // An empty value is written as "" so that it can be seen after the equals sign.
    if (value.empty())
        return true;
    // Unsigned bytes matter: UTF-8 bytes from 0x80 up would be negative in a signed char and count
    // as control characters.
    for (unsigned char c : value)
        if (c <= ' ' || c == '"' || c == '\\' || c == 0x7F)
            return true;
    return false;
}

void AppendQuoted(std::string& out, const std::string& value)
{
    out += '"';
    for (unsigned char c : value) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < ' ' || c == 0x7F) {
                // Room for a backslash, "x", two digits and the closing NUL: byte 0x1B becomes
                // "\x1b".
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

} // namespace

std::string LogMessage::Format() const
{
    const auto since = time_.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // The remainder is the part below a second: 1234567 ms gives 567 beside 1234 seconds. Before
    // the epoch it can be negative, and is then printed as 0.
    const int millis = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis < 0 ? 0 : millis);

    std::string line = stamp;
    line += ' ';
    line += LogLevelName(level_);
    line += ' ';
    // The dash keeps the category's place in the line when there is none.
    line += category_.empty() ? "-" : category_;
    line += ' ';
    line += text_;
    for (const Field& field : fields_) {
        line += ' ';
        line += field.first;
        line += '=';
        if (NeedsQuotes(field.second))
            AppendQuoted(line, field.second);
        else
            line += field.second;
    }
    return line;
}

} // namespace zvcore::logging
