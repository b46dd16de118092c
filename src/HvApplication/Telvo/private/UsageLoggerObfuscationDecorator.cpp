#include "Telvo/UsageLoggerObfuscationDecorator.h"

#include "Constants/ModuleConstants.h"

namespace app {

UsageLoggerObfuscationDecorator::UsageLoggerObfuscationDecorator(
    std::shared_ptr<zvcore::config::UsageLogger> logger)
    : mLogger(std::move(logger))
{
}

UsageLoggerObfuscationDecorator::~UsageLoggerObfuscationDecorator() = default;

std::string UsageLoggerObfuscationDecorator::MaskQuotedPassage(const std::string& value)
{
    std::string masked = value;
    const size_t open = masked.find('"');
    if (open == std::string::npos)
        return masked;
    const size_t close = masked.find('"', open + 1);
    if (close == std::string::npos)
        return masked;
    masked.replace(open, close - open, kUsageLogMaskWord);
    return masked;
}

void UsageLoggerObfuscationDecorator::LogEvent(const char* category, const char* subcategory,
                                               const std::string& value, const std::string& data)
{
    if (mLogger)
        mLogger->LogEvent(category, subcategory, MaskQuotedPassage(value), data);
}

std::shared_ptr<zvcore::config::UsageLoggerGroup> UsageLoggerObfuscationDecorator::NewDataGroup(
    const char* category, const char* subcategory, const std::string& value, const std::string& data)
{
    return mLogger ? mLogger->NewDataGroup(category, subcategory, value, data) : nullptr;
}

std::string UsageLoggerObfuscationDecorator::GetSessionInfo()
{
    return mLogger ? mLogger->GetSessionInfo() : std::string();
}

} // namespace app
