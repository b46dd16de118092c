#pragma once
// The handshake object: a plug-in tells the host who it is and which formats it reads and writes.

#include <cstdint>

#include "hsdk/IString.h"

namespace hses {

/// 10 slots.
class ISessionGetPlugInInfo : public hsdk::InterfaceBase {
public:
    /// Slot 3.
    virtual void SetPlugInInterfaceVersion(uint32_t major, uint32_t minor) = 0;
    virtual void GetHostInterfaceVersion(uint32_t* major, uint32_t* minor) = 0;
    /// Slot 5: `id` is the text form of a GUID (36 characters, no braces).
    virtual void SetPlugInIdentity(const char* id, const char16_t* description) = 0;
    /// Slot 6: a format's title and its extensions (without dot); null entries are skipped.
    virtual void AddInputFormat(const char16_t* title, const char16_t* const* extensions, uint32_t count) = 0;
    virtual void AddOutputFormat(const char16_t* title, const char16_t* const* extensions, uint32_t count) = 0;
    /// Slot 8.
    virtual hsdk::IString* GetPreferencesFolder() = 0;
    /// Slot 9.
    virtual hsdk::IString* GetLogFilePath() = 0;

protected:
    ~ISessionGetPlugInInfo() = default;
};

} // namespace hses
