#pragma once
// The usage-logging service library as the loader sees it: its file name and the nine entry points
// it must offer. The library is loaded at run time; only the loader calls these.

#include <cstdint>

namespace app::telvo {

/// The service library's file name inside the application folder.
inline constexpr const char* kServiceLibraryFileName = "libTelvoHub.so";

extern "C" {
/// Texts are zero-terminated; the library folder is UTF-16. The result is not looked at.
using OrvaneVexliInitializeWProc = int32_t (*)(const char* productFamily, const char* productName,
                                               const char* version, const char* build,
                                               const char* language, uint32_t mode, void* host,
                                               const char16_t* libraryFolder, const char* familyText,
                                               int32_t a, const char* personId,
                                               const char* secondPersonId, void* p, int32_t b,
                                               uint8_t c);
/// `names` is null when `count` is 0.
using OrvaneVexliSetProductDisplayNameWProc = void (*)(int32_t mode, const char16_t* const* names,
                                                       uint32_t count);
using OrvaneVexliEnableCrashDetectionProc = void (*)(int32_t enable);
using OrvaneVexliGetLogHandleProc = void* (*)();
using OrvaneVexliTerminateProc = void (*)();
/// Offered by the library, never called by the module.
using UncalledEntryPointProc = void (*)();
}

inline constexpr const char* kInitializeEntryPoint = "OrvaneVexliInitializeW";
inline constexpr const char* kSetProductDisplayNameEntryPoint = "OrvaneVexliSetProductDisplayNameW";
inline constexpr const char* kEnableCrashDetectionEntryPoint = "OrvaneVexliEnableCrashDetection";
inline constexpr const char* kGetLogHandleEntryPoint = "OrvaneVexliGetLogHandle";
inline constexpr const char* kTerminateEntryPoint = "OrvaneVexliTerminate";
inline constexpr const char* kUncalledEntryPoints[] = {"TelvoInitializeW", "TelvoDrevisInitialize",
                                                       "TelvoHBInitialize",
                                                       "OrvaneVexliIsBrakkNoticeShowed"};

} // namespace app::telvo
