#pragma once
// How an asynchronous operation ended, for its callers.

#include <cstdint>
#include <vector>

#include "zvcore/UTF16String.h"

namespace hbe {

/// Copyable value: an error code (0: no error), an error text and the warnings collected while the
/// operation ran. It holds an error when the code is not 0 or the text is not empty; an operation
/// that succeeded may still carry warnings.
class AsyncOperationError {
public:
    AsyncOperationError() = default;
    AsyncOperationError(int32_t code, const zvcore::UTF16String& text);

    bool HasError() const;
    int32_t GetErrorCode() const { return code_; }
    const zvcore::UTF16String& GetErrorText() const { return text_; }

    void AddWarning(const zvcore::UTF16String& text);
    size_t GetWarningCount() const { return warnings_.size(); }
    /// The warning at `index`, or an empty text when there is none.
    zvcore::UTF16String GetWarningText(size_t index) const;

    friend bool operator==(const AsyncOperationError&, const AsyncOperationError&) = default;

private:
    int32_t code_ = 0;
    zvcore::UTF16String text_;
    std::vector<zvcore::UTF16String> warnings_;
};

} // namespace hbe
