#pragma once
// The host objects of the plug-in handshake and of command 3. No exception leaves them into
// plug-in code: a text that cannot be made is returned as null.

#include <cstdint>

#include "SessionHost/SessionPlugInInfo.h"
#include "hsdk/InterfaceImpl.h"
#include "hses/ISessionGetPlugInInfo.h"
#include "hses/ISessionOpen.h"
#include "zvcore/UTF16String.h"

namespace app {

class AssetSpecifier;

/// The host's interface version, which plug-ins read in the handshake.
inline constexpr uint32_t kSessionHostInterfaceVersionMajor = 1;
inline constexpr uint32_t kSessionHostInterfaceVersionMinor = 4;

/// Fills one information record from what the plug-in says of itself.
class SessionGetPlugInInfo final : public hsdk::InterfaceImpl<hses::ISessionGetPlugInInfo, SessionGetPlugInInfo> {
public:
    /// `record` must outlive the object.
    explicit SessionGetPlugInInfo(SessionPlugInInfo& record) : mRecord(&record) {}

    void SetPlugInInterfaceVersion(uint32_t major, uint32_t minor) override;
    void GetHostInterfaceVersion(uint32_t* major, uint32_t* minor) override;
    /// The identifier is read from at most the first 36 characters of `id`; a null, shorter or
    /// malformed text leaves the null identifier, which the handshake refuses.
    void SetPlugInIdentity(const char* id, const char16_t* description) override;
    /// A format is kept only with a title and at least one extension that is not null.
    void AddInputFormat(const char16_t* title, const char16_t* const* extensions, uint32_t count) override;
    void AddOutputFormat(const char16_t* title, const char16_t* const* extensions, uint32_t count) override;
    hsdk::IString* GetPreferencesFolder() override;
    hsdk::IString* GetLogFilePath() override;

    uint32_t GetPlugInVersionMajor() const { return mVersionMajor; }
    uint32_t GetPlugInVersionMinor() const { return mVersionMinor; }

private:
    uint32_t mVersionMajor = 0;
    uint32_t mVersionMinor = 0;
    SessionPlugInInfo* mRecord;
};

/// The file a plug-in is to read or write, copied from an asset specifier.
class SessionOpen final : public hsdk::InterfaceImpl<hses::ISessionOpen, SessionOpen> {
public:
    explicit SessionOpen(const AssetSpecifier& file);

    hsdk::IString* GetFilePath() override;
    hsdk::IString* GetPrivateSettings() override;

private:
    zvcore::UTF16String mPath;
    zvcore::UTF16String mPrivateSettings;
};

/// The path of the console's log file that plug-ins are told of: "Console.log" in the
/// preferences folder.
zvcore::UTF16String GetConsoleLogFilePath();

} // namespace app
