/*
 * Keeps the one logger of the process and passes messages to it. Setting and fetching take a
 * mutex, while the logger itself is called on a shared copy of the pointer; with no logger set,
 * messages are dropped.
 */
#include "zvcore/logging/StructuredLogger.h"

#include <boost/make_shared.hpp>
#include <mutex>

namespace zvcore::logging {

namespace {

struct LoggerSlot {
    std::mutex mutex;
    boost::shared_ptr<IStructuredLogger> logger;
};

LoggerSlot& Slot()
{
    // Built on first use, so code running during static initialisation can already log.
    static LoggerSlot slot;
    return slot;
}

} // namespace

boost::shared_ptr<IStructuredLogger> SetStructuredLogger(boost::shared_ptr<IStructuredLogger> logger)
{
    LoggerSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    // After the swap the parameter holds the old logger, which goes back to the caller.
    slot.logger.swap(logger);
    return logger;
}

boost::shared_ptr<IStructuredLogger> GetStructuredLogger()
{
    LoggerSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    return slot.logger;
}

void Log(boost::shared_ptr<LogMessage> message)
{
    if (!message)
        return;
    // Call outside the lock: a logger may log, or replace itself, from inside Log.
    if (boost::shared_ptr<IStructuredLogger> logger = GetStructuredLogger())
        logger->Log(std::move(message));
}

void Log(LogLevel level, std::string category, std::string text)
{
    // Saves building a message nobody would receive. The other Log fetches the logger again, as it
    // may change in between.
    if (!GetStructuredLogger())
        return;
    Log(boost::make_shared<LogMessage>(level, std::move(category), std::move(text)));
}

} // namespace zvcore::logging
