#include "zvcore/config/UsageLogger.h"

#include <mutex>

namespace zvcore::config {

namespace {

std::mutex& HolderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UsageLogger>& Installed()
{
    static std::shared_ptr<UsageLogger> logger;
    return logger;
}

} // namespace

UsageLoggerGroup::~UsageLoggerGroup() = default;

UsageLogger::~UsageLogger() = default;

void UsageLogger::LogEvent(const char* category, const char* subcategory, const char* value)
{
    LogEvent(category, subcategory, std::string(value ? value : ""), std::string());
}

void UsageLogger::LogEvent(const char* category, const char* subcategory, const UTF16String& value)
{
    LogEvent(category, subcategory, UTF16to8(value), std::string());
}

std::shared_ptr<UsageLoggerGroup> UsageLogger::NewDataGroup(const char* category, const std::string& value)
{
    return NewDataGroup(category, nullptr, value, std::string());
}

void UsageLogger::Anonymize(std::string, std::string&) {}

std::shared_ptr<UsageLogger> UsageLogger::Get()
{
    std::lock_guard lock(HolderMutex());
    return Installed();
}

void UsageLogger::Set(std::shared_ptr<UsageLogger> logger)
{
    {
        std::lock_guard lock(HolderMutex());
        Installed().swap(logger);
    }
    // `logger` now holds the previous one; its release may stop a service, so not under the lock.
}

} // namespace zvcore::config
