#pragma once
// What a session plug-in module exports: one function, "SessionInterface", taking a command number
// and the interface object the command works on (null for commands without data), and returning a
// return code.

#include <cstdint>

namespace hses {

extern "C" {
typedef int32_t (*SessionInterfaceEntryPoint)(int32_t command, void* data);
}

/// The exported name of the entry point.
inline constexpr const char* kSessionInterfaceEntryPointName = "SessionInterface";

enum SessionInterfaceCommand : int32_t {
    kSessionInterfaceCommand_GetPlugInInfo = 0, ///< data: ISessionGetPlugInInfo
    kSessionInterfaceCommand_Initialize = 1,    ///< no data
    kSessionInterfaceCommand_Terminate = 2,     ///< no data
    kSessionInterfaceCommand_OpenFile = 3,      ///< data: ISessionOpen
    kSessionInterfaceCommand_Import = 4,        ///< data: IEditSession
    kSessionInterfaceCommand_Export = 5,        ///< data: IQuerySession
};

enum SessionInterfaceReturnCode : int32_t {
    kSessionInterfaceReturnCode_Success = 0,
    kSessionInterfaceReturnCode_GeneralError = -1,
    kSessionInterfaceReturnCode_UnknownCommand = -2,
    kSessionInterfaceReturnCode_UnsupportedCommand = -3,
    kSessionInterfaceReturnCode_CorruptOrUnsupported = -4,
    kSessionInterfaceReturnCode_NoSuchItem = -5,
    kSessionInterfaceReturnCode_ParameterOutOfRange = -6,
    kSessionInterfaceReturnCode_PlugInException = -7,
};

} // namespace hses
