// The input imported as "x.hvsx" through the session host; a record that reads is written back
// through the host's export operation.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/threads/Threads.h"

namespace {

// The host lives as long as the process, in a folder of its own with the application, plug-in and
// preferences paths under it. The folder and both environment variables are set before Initialize
// runs.
struct NativeSessionHost {
    NativeSessionHost()
    {
        std::string pattern = "/tmp/hv-fuzz-session-file-XXXXXX";
        // mkdtemp writes the final name over the X's in place, so the pattern is a writable string
        // and the folder is known only after this call.
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        const std::filesystem::path plugins = folder / "app" / "Plug-Ins" / "Session";
        std::filesystem::create_directories(plugins);
        // Without an error code argument, copy_file throws if the module can't be copied, which
        // ends the run here rather than leaving a host with no plug-in to test.
        std::filesystem::copy_file(HV_NATIVE_SESSION_MODULE, plugins / "NativeSession.hses");
        setenv("HV_APP_DIR", (folder / "app").c_str(), 1);
        setenv("HV_PREFS_DIR", (folder / "prefs").c_str(), 1);
        zvcore::threads::RegisterMainThread();
        app::SessionHost::Instance().Initialize(nullptr, {});
    }
    ~NativeSessionHost()
    {
        // The host is shut down while its folder, with the module in it, still exists.
        app::SessionHost::Instance().Terminate();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NativeSessionHost host;
    const std::filesystem::path input = host.folder / "x.hvsx";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ImportFile opens it. Truncating keeps the tail of a longer earlier input out of this
    // one.
    std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const zvcore::utility::Guid native = app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native);
    const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    hbe::ExtendedErrorInfo errors;
    const int32_t code = app::SessionHost::Instance().ImportFile(
        new app::AssetSpecifier(zvcore::UTF8to16(input.string())), native, info, errors, {}, {});
    if (code != 0)
        return 0;
    const auto operation = app::SessionHost::Instance().CreateExportOperation(
        zvcore::UTF8to16((host.folder / "y.hvsx").string()), native, info, hbe::ExportConstants::kExportType_Save, false);
    if (operation)
        operation->ProcessStart(true);
    return 0;
}
