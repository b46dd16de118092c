#pragma once
// The error manager: errors raised with a level and a (localised) message. Callers above decide
// what a fatal error ends; the manager itself only raises them.

#include <stdexcept>

#include "zvcore/UTF16String.h"

namespace zvcore::config {

enum ErrorLevel {
    kErrorLevel_Fatal = 0,      ///< non-recoverable
    kErrorLevel_Recoverable = 1 ///< a warning the program can carry on after
};

/// What ThrowError raises. `what()` gives the message as UTF-8.
class Error : public std::runtime_error {
public:
    Error(int level, const UTF16String& message);

    int GetLevel() const { return level_; }
    bool IsFatal() const { return level_ == kErrorLevel_Fatal; }
    const UTF16String& GetMessage() const { return message_; }

private:
    int level_;
    UTF16String message_;
};

/// Throws an Error of `level` with `message`.
[[noreturn]] void ThrowError(int level, const UTF16String& message);

/// Raises the manager's test error, fatal or recoverable, to exercise the top-level handlers.
[[noreturn]] void TestThrowError(bool fatal);

} // namespace zvcore::config
