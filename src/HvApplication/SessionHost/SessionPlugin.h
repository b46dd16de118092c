#pragma once
// One loaded session-format plug-in module (".hses"): the library, its "SessionInterface" entry
// point and what the plug-in said of itself in its handshake. Every call into the module goes
// through a guard: an exception that leaves the plug-in becomes return code -7 and a trace line on
// "SessionPlugin", never an unwinding into the host. (A crash inside a plug-in is not caught.)

#include <cstdint>
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "SessionHost/SessionPlugInInfo.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class ExtendedErrorInfo;
}

namespace app {

class AssetSpecifier;
namespace session {
struct SessionInfo;
}

/// The return code of the host's own failure to reach any plug-in (outside the plug-ins' codes).
inline constexpr int32_t kSessionHostReturnCode_NoPlugIn = -8;

class SessionPlugin : public zvcore::utility::RefCountedObject {
public:
    using Ptr = boost::intrusive_ptr<SessionPlugin>;
    /// Progress of a plug-in: (current step, step count, text, may be null); false asks it to
    /// stop. The same type as SessionRecords' SessionProgressCallback.
    using ProgressCallback = boost::function<bool(int, int, const char16_t*)>;
    /// The folder for the assets of a session being imported.
    using AssetFolderCallback = boost::function<zvcore::UTF16String()>;
    class Impl;

    /// Unloads (command 2) when still loaded.
    ~SessionPlugin() override;

    /// Loads the module at the absolute `path`, resolves "SessionInterface" and runs the handshake
    /// (command 0, then command 1 for a plug-in of interface version 1). Null on any failure, with
    /// the reason in `why` when given; a module that was resolved has received command 2 by then.
    static Ptr Load(const zvcore::UTF16String& path, std::string* why = nullptr);

    /// What the plug-in reported, with the module's title and modification time.
    const SessionPlugInInfo& GetPlugInInfo() const;
    bool IsLoaded() const;
    /// Command 2, then the module is released. Nothing when not loaded.
    void Unload();

    /// Command 3: tells the plug-in which file the next command reads or writes. True for 0.
    bool OpenFile(const boost::intrusive_ptr<AssetSpecifier>& file);
    /// Command 4: the plug-in fills `info` through an edit session; its warnings are appended to
    /// `errors`. Returns the plug-in's return code.
    int32_t ImportSession(const boost::intrusive_ptr<session::SessionInfo>& info, hbe::ExtendedErrorInfo& errors,
                          ProgressCallback progress, AssetFolderCallback assetFolder);
    /// Command 5: the plug-in writes `info`, read through a query session; its error text, then
    /// its warnings, are copied into `errors`. Returns the plug-in's return code.
    int32_t ExportSession(const boost::intrusive_ptr<session::SessionInfo>& info, hbe::ExtendedErrorInfo& errors,
                          ProgressCallback progress);

    /// Command 3 for `file`, then command 4 as ImportSession, with no other file named to the
    /// plug-in between the two: a plug-in keeps the file of command 3 for its next command, so
    /// reads and writes of one plug-in on several threads take turns. -1 when command 3 fails.
    int32_t ImportFile(const boost::intrusive_ptr<AssetSpecifier>& file,
                       const boost::intrusive_ptr<session::SessionInfo>& info, hbe::ExtendedErrorInfo& errors,
                       ProgressCallback progress, AssetFolderCallback assetFolder);
    /// Command 3 for `file`, then command 5 as ExportSession, taking turns as ImportFile does.
    int32_t ExportFile(const boost::intrusive_ptr<AssetSpecifier>& file,
                       const boost::intrusive_ptr<session::SessionInfo>& info, hbe::ExtendedErrorInfo& errors,
                       ProgressCallback progress);

    /// The guarded call of every operation above: -1 without module or entry point.
    int32_t CallCommand(int32_t command, void* data);

private:
    SessionPlugin();
    std::unique_ptr<Impl> impl_;
};

} // namespace app
