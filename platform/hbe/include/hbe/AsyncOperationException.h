#pragma once

#include <stdexcept>

#include "hbe/AsyncOperationError.h"

namespace hbe {

/// What an operation's `Process` throws to end with an error; the operation keeps the error and
/// ends as failed.
class AsyncOperationException : public std::runtime_error {
public:
    explicit AsyncOperationException(const AsyncOperationError& error);

    const AsyncOperationError& GetError() const { return error_; }

private:
    AsyncOperationError error_;
};

} // namespace hbe
