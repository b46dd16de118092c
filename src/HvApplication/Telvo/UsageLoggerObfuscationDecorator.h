#pragma once
// The installed usage logger: wraps the service-backed logger and masks the first double-quoted
// passage of every event value, which is where user-given names (files, presets) appear. Values
// that must not leave in clear at all are hashed by their producers (app::Obfuscate).

#include <memory>
#include <string>

#include "zvcore/config/UsageLogger.h"

namespace app {

class UsageLoggerObfuscationDecorator : public zvcore::config::UsageLogger {
public:
    explicit UsageLoggerObfuscationDecorator(std::shared_ptr<zvcore::config::UsageLogger> logger);
    ~UsageLoggerObfuscationDecorator() override;

    using zvcore::config::UsageLogger::LogEvent;
    using zvcore::config::UsageLogger::NewDataGroup;
    /// Forwards with the value masked; category, subcategory and data pass unchanged.
    void LogEvent(const char* category, const char* subcategory, const std::string& value,
                  const std::string& data) override;
    /// Forwards unchanged: nothing in data groups is masked. Empty without a wrapped logger.
    std::shared_ptr<zvcore::config::UsageLoggerGroup> NewDataGroup(const char* category,
                                                                   const char* subcategory,
                                                                   const std::string& value,
                                                                   const std::string& data) override;
    std::string GetSessionInfo() override;

    /// The value with the text from its first double quote up to (not including) the next one
    /// replaced by the masking word; unchanged without two double quotes.
    static std::string MaskQuotedPassage(const std::string& value);

private:
    const std::shared_ptr<zvcore::config::UsageLogger> mLogger;
};

} // namespace app
