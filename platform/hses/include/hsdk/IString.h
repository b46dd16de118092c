#pragma once
// Text handed between host and plug-in: UTF-16, zero-terminated.

#include <cstdint>

#include "hsdk/InterfaceBase.h"

namespace hsdk {

/// 6 slots.
class IString : public InterfaceBase {
public:
    /// Slot 3: the length in UTF-16 code units.
    virtual uint32_t GetLength() = 0;
    /// Slot 4: the zero-terminated text; never null.
    virtual const char16_t* GetString() = 0;
    /// Slot 5: replaces the text with the first `length` units of `text`; a null text empties it.
    virtual void SetString(const char16_t* text, uint32_t length) = 0;

protected:
    ~IString() = default;
};

} // namespace hsdk
