#pragma once
// The device library's I/O settings and its user data. The settings are one text per driver class,
// which the application saves in its machine-specific preferences and hands back on the next start:
// "key=value" entries separated by ";" (device NAME, rate HZ, blocksize FRAMES, driver NAME; "%3B"
// and "%25" stand for ";" and "%" in a value). Safe on any thread, except that the user-data list
// itself is not thread-safe (PropList.h): touch it from one thread at a time.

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
    kError_UnreadableSettings = -3, ///< the settings text is not in the library's form
    kError_DefaultOutputDevice = 4, ///< the default output device could not be loaded
    kError_HardwareSettingsChanged = 6, ///< the system's hardware settings changed since they were saved
};

/// The four-character code of the default driver class ("mme ", first character in the top byte).
constexpr uint32_t kDriverClass_Default = 0x6D6D6520;

/// User-data key (bool): play and record at the document's sample rate. Absent means false.
extern const char* const kUserData_UseDocumentSamplerate;

/// Adopts `settings` as the current I/O settings, for the driver class `driverClassID`: the current
/// device takes their rate, the clock their block size. An empty text adopts no values. Text not in
/// the library's form (an unknown or repeated key, an entry without "=", a rate the device does not
/// offer, a block size outside 1 to 16384) is kError_UnreadableSettings or kError_UnsupportedFormat
/// and changes nothing. kError_HardwareSettingsChanged also adopts them.
int32_t SetIOSettings(uint32_t driverClassID, const zvcore::UTF16String& settings);
/// The current I/O settings text; empty until settings were adopted or the default device loaded.
zvcore::UTF16String GetIOSettings();
/// Makes the system's default device current (DefaultDeviceDescription, all channels, a block of
/// 512) with its settings text, for the default driver class.
int32_t LoadDefaultDevice();
/// The error the last change of the device group met (it can fail after the load that began it
/// reported success); 0 when none.
int32_t GetErrorOccuredDuringLastGroupChange();
/// A sentence saying what the error code means, for the user.
zvcore::UTF16String GetDisplayStringFromErrorCode(int32_t code);
/// The driver class of the current settings; the default class until settings were adopted.
uint32_t GetIOSettingsDriverClassID();
/// The library's user-data list, shared by every caller for the life of the process.
std::shared_ptr<zvcore::proplist::PropList> GetUserData();

// Set-up: tests, which play hardware that fails.
/// Codes the next calls return instead of their own (0: their own). SetIOSettings with
/// kError_HardwareSettingsChanged still adopts readable settings; any other forced code adopts
/// nothing, and a forced LoadDefaultDevice failure loads nothing.
struct SimulatedErrors {
    int32_t setIOSettings = kError_None;
    int32_t loadDefaultDevice = kError_None;
    int32_t lastGroupChange = kError_None;
};
void SimulateErrors(const SimulatedErrors& errors);

} // namespace zvaudiodevice
