#pragma once
// A failure and the warnings that go with it, for the user.

#include <cstdint>
#include <vector>

#include "zvcore/UTF16String.h"

namespace hbe {

/// Copyable value: an error code (0: none), an error text, a list of warnings, a cancelled mark
/// and flags. It holds an error when the code is not 0 or the text is not empty.
class ExtendedErrorInfo {
public:
    ExtendedErrorInfo() = default;
    ExtendedErrorInfo(int32_t code, const zvcore::UTF16String& text);

    /// Back to the default state: no error, no warnings, not cancelled, no flags.
    void Clear();

    bool HasError() const;
    int32_t GetErrorCode() const { return code_; }
    void SetErrorCode(int32_t code) { code_ = code; }
    const zvcore::UTF16String& GetErrorText() const { return text_; }
    void SetErrorText(const zvcore::UTF16String& text) { text_ = text; }

    /// Appends a warning. With `onlyIfNew`, a text equal to a warning already held is not added
    /// again.
    void AddWarning(const zvcore::UTF16String& text, bool onlyIfNew);
    size_t GetWarningCount() const { return warnings_.size(); }
    /// The warning at `index`, or an empty text when there is none.
    zvcore::UTF16String GetWarningText(size_t index) const;
    void ClearWarnings() { warnings_.clear(); }

    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }

    void SetWasCancelled() { cancelled_ = true; }
    bool WasCancelled() const { return cancelled_; }

    friend bool operator==(const ExtendedErrorInfo&, const ExtendedErrorInfo&) = default;

private:
    int32_t code_ = 0;
    zvcore::UTF16String text_;
    std::vector<zvcore::UTF16String> warnings_;
    uint32_t flags_ = 0;
    bool cancelled_ = false;
};

} // namespace hbe
