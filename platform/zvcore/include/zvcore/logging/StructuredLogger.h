#pragma once
// The process's structured logger: every log record the foundation produces goes to the one
// installed logger, on the thread that produced it. With no logger installed records are dropped.

#include <boost/shared_ptr.hpp>
#include <string>

#include "zvcore/logging/LogMessage.h"

namespace zvcore::logging {

class IStructuredLogger {
public:
    virtual ~IStructuredLogger() = default;
    /// Called on the producing thread, possibly on several threads at once.
    virtual void Log(boost::shared_ptr<LogMessage> message) = 0;
};

/// Installs the logger (the foundation keeps a shared reference; null removes it). Returns the
/// previous one. A record being delivered while the logger is replaced still reaches the old one.
boost::shared_ptr<IStructuredLogger> SetStructuredLogger(boost::shared_ptr<IStructuredLogger> logger);
boost::shared_ptr<IStructuredLogger> GetStructuredLogger();

/// Hands the record to the installed logger. Null records are ignored.
void Log(boost::shared_ptr<LogMessage> message);
/// Makes a record and logs it.
void Log(LogLevel level, std::string category, std::string text);

} // namespace zvcore::logging
