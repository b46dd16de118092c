/*
 * Carries a failure as a code, a text and a list of warnings, and wraps it in an exception whose
 * what() is that text in UTF-8.
 */
#include "hbe/AsyncOperationError.h"

#include "hbe/AsyncOperationException.h"

namespace hbe {

AsyncOperationError::AsyncOperationError(int32_t code, const zvcore::UTF16String& text) : code_(code), text_(text) {}

// Text alone counts as an error even when the code is 0; warnings do not.
bool AsyncOperationError::HasError() const { return code_ != 0 || !text_.empty(); }

void AsyncOperationError::AddWarning(const zvcore::UTF16String& text) { warnings_.push_back(text); }

zvcore::UTF16String AsyncOperationError::GetWarningText(size_t index) const
{
    return index < warnings_.size() ? warnings_[index] : zvcore::UTF16String();
}

AsyncOperationException::AsyncOperationException(const AsyncOperationError& error)
    : std::runtime_error(zvcore::UTF16to8(error.GetErrorText())), error_(error)
{
}

} // namespace hbe
