#pragma once
// The error collector of a session: a plug-in reports its error and warnings here, by text or by
// number, and the host reads them after the command.

#include <cstdint>

#include "hsdk/IString.h"

namespace hses {

/// 12 slots.
class ISessionError : public hsdk::InterfaceBase {
public:
    /// Slot 3: sets the error text worded for the code.
    virtual void SetErrorCode(int32_t code) = 0;
    virtual void SetErrorText(const char16_t* text) = 0;
    virtual hsdk::IString* GetErrorText() = 0;
    /// Slot 6: true when the error text is not empty.
    virtual bool IsErrorSet() = 0;
    /// Slot 7: appends the warning worded for the code (empty for a code without words).
    virtual void AddWarningCode(int32_t code) = 0;
    virtual void AddWarningText(const char16_t* text) = 0;
    virtual hsdk::IString* GetWarningText(uint32_t index) = 0;
    virtual uint32_t GetWarningCount() = 0;
    /// Slot 11.
    virtual void ClearWarnings() = 0;

protected:
    ~ISessionError() = default;
};

} // namespace hses
