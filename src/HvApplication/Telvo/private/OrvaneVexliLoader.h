#pragma once
// The loader of the usage-logging service: the machine policy, finding and loading the service
// library from the application folder, starting the service, its log handle and stopping it.
//
// One service per process. The loader has no lock: start, handle query and stop must not overlap;
// its only user is the one service-backed usage logger.
//
// Policy: the file "SOFTWARE/Policies/Orvane/TelvoHub/enabled" in the common files folder holds
// a 32-bit number in decimal. A stored 0 switches usage logging off; no such file (or folder)
// leaves it on; a file that exists but cannot be read or is not such a number switches it off.

#include <cstdint>

#include "zvcore/UTF16String.h"

namespace app::telvo {

/// Results of WrapperOrvaneVexliInitialize.
enum StartStatus : int32_t {
    kStartOk = 0,                 ///< started, or left off by the policy
    kStartLibraryNotLoaded = -1,  ///< no usable service library in the application folder
    kStartNoFolder = -2,          ///< no folder given and the executable's folder is unknown
    kStartBadFolder = -3,         ///< the given folder is not valid UTF-8
    kStartNoFamily = -4,
    kStartNoProductName = -5,
};

/// Path of the policy value below the common files folder.
inline constexpr const char* kPolicyKeyPath = "SOFTWARE/Policies/Orvane/TelvoHub";
inline constexpr const char* kPolicyValueName = "enabled";

/// Whether the machine policy allows usage logging (see the file comment).
bool PolicyAllowsUsageLogging();

/// The folder of the running executable, found among the process's loaded modules.
bool FindExecutableFolder(zvcore::UTF16String& folder);

} // namespace app::telvo

/// Stores the crash-detection switch for the next start.
void WrapperOrvaneVexliEnableCrashDetection(bool enable);

/// Starts the service; see app::telvo::StartStatus for the result. `libraryFolder` (UTF-8) and
/// `familyOverride` may be null.
int32_t WrapperOrvaneVexliInitialize(const char* productFamily, const char* productName,
                                     const char* version, const char* build, const char* language,
                                     uint32_t mode, void* host, const char* libraryFolder,
                                     const char* familyOverride, int32_t a, const char* personId,
                                     const char* secondPersonId, void* p, int32_t b, uint8_t c);

/// The service's log handle; null while no service library is loaded.
void* WrapperOrvaneVexliGetLogHandle();

/// Ends the service and unloads its library; harmless when nothing is loaded.
void WrapperOrvaneVexliTerminate();
