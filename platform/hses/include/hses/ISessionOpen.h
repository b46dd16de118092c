#pragma once
// The file a plug-in is asked to read or write, with the private settings of its format.

#include "hsdk/IString.h"

namespace hses {

/// 5 slots.
class ISessionOpen : public hsdk::InterfaceBase {
public:
    /// Slot 3.
    virtual hsdk::IString* GetFilePath() = 0;
    /// Slot 4.
    virtual hsdk::IString* GetPrivateSettings() = 0;

protected:
    ~ISessionOpen() = default;
};

} // namespace hses
