#pragma once
// The device library's I/O settings and its user data. The settings are one opaque text per driver
// class, which the application saves in its machine-specific preferences and hands back on the next
// start. Safe on any thread, except that the user-data list itself is not thread-safe (PropList.h):
// touch it from one thread at a time.

#include <cstdint>
#include <memory>

#include "zvcore/UTF16String.h"

namespace zvcore::proplist {
class PropList;
}

namespace zvaudiodevice {

/// Error codes of the device library. 0 is success.
enum ErrorCode : int32_t {
    kError_None = 0,
    kError_NoDevice = -1,          ///< there is no current device
    kError_UnsupportedFormat = -2, ///< the device cannot take the rate or format asked
};

/// The four-character code of the default driver class ("mme ", first character in the top byte).
constexpr uint32_t kDriverClass_Default = 0x6D6D6520;

/// User-data key (bool): play and record at the document's sample rate. Absent means false.
extern const char* const kUserData_UseDocumentSamplerate;

/// Adopts `settings` as the current I/O settings, for the driver class `driverClassID`.
int32_t SetIOSettings(uint32_t driverClassID, const zvcore::UTF16String& settings);
/// The current I/O settings text; empty until settings were adopted.
zvcore::UTF16String GetIOSettings();
/// The driver class of the current settings; the default class until settings were adopted.
uint32_t GetIOSettingsDriverClassID();
/// The library's user-data list, shared by every caller for the life of the process.
std::shared_ptr<zvcore::proplist::PropList> GetUserData();

} // namespace zvaudiodevice
