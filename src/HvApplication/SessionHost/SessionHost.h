#pragma once
// The session plug-in host: the one way to the session-format plug-ins, the ".hses" modules
// directly in the "Session" folder of the plug-ins folder. At start-up it lists the modules, takes
// each one's record from the plug-in information cache or loads it, and afterwards answers which
// plug-in handles an extension, imports a file through a plug-in into a session record and makes
// the operation that writes a record through one.
//
// A plug-in is cached (its record known, its module not loaded), loaded, or failed (its module
// refused; never tried again until the next Initialize). A cached plug-in is loaded on first use.
// Modules are loaded only from the plug-ins folder, by absolute path, and used only once their
// handshake is accepted.
//
// Loading and the plug-in calls run on the main thread; the queries of the records are safe from
// any thread (the media browser asks from its workers).

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/signal.hpp>

#include "SessionHost/SessionPlugInInfo.h"
#include "hbe/ExportConstants.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AsyncOperation;
class ExtendedErrorInfo;
} // namespace hbe

namespace app {

class AssetSpecifier;
class MultitrackDocument;
namespace session {
struct SessionInfo;
}

class SessionHost : private boost::noncopyable {
public:
    using ProgressCallback = boost::function<void(const zvcore::UTF16String&)>;
    /// Progress of an import: (current step, step count, text, may be null); false asks the
    /// plug-in to stop. The same as SessionRecords' SessionProgressCallback.
    using ImportProgressCallback = boost::function<bool(int, int, const char16_t*)>;
    /// The folder for the assets of the session being imported.
    using AssetFolderCallback = boost::function<zvcore::UTF16String()>;
    using FinishedCallback = boost::function<void(boost::intrusive_ptr<hbe::AsyncOperation>)>;
    /// Fires on the main thread after a module was loaded, with the null identifier.
    using SessionPluginLoaded = boost::signals2::signal<void(const zvcore::utility::Guid&)>;

    /// The built-in handlers; 0 writes crash-recovery copies and backups.
    enum NativePluginIndex : int {
        kNativePluginIndex_Native = 0,
        kNativePluginIndex_1 = 1,
        kNativePluginIndex_2 = 2,
        kNativePluginIndex_3 = 3,
        kNativePluginIndex_4 = 4,
    };

    static SessionHost& Instance();

    /// Lists the modules of the plug-ins folder afresh: a module with a record in `cachedPlugins`
    /// (null: none) is listed from it and not loaded, every other one is loaded. `progress` (may be
    /// empty) hears the start, each module loaded and the end. Loaded modules are unloaded first.
    /// Returns true.
    bool Initialize(const std::vector<SessionPlugInInfo>* cachedPlugins, ProgressCallback progress);
    /// Unloads the loaded plug-ins (command 2). The records, the module list and the failures stay.
    void Terminate();

    /// True when a record carries `id`.
    bool IsInstalled(const zvcore::utility::Guid& id) const;
    /// Replaces `plugins` with a copy of the records, in discovery order.
    void GetPlugInInfo(std::vector<SessionPlugInInfo>& plugins) const;
    /// Copies the record of `id` into `info`; leaves it as it was when there is none.
    void GetPlugInInfoForID(const zvcore::utility::Guid& id, SessionPlugInInfo& info) const;
    /// Clears `formats` and fills it with every record's input formats, records in order.
    void GetInputExtensions(std::vector<SessionExtensions>& formats) const;
    /// Sets `id` to the handler of `extension` among the inputs (`input`) or outputs: the last
    /// record listing it wins. False, leaving `id`, when none does.
    bool GetHandlerID(bool input, const zvcore::UTF16String& extension, zvcore::utility::Guid& id) const;
    /// Appends the identifier of every format listing `extension` (twice for a record listing it
    /// twice); `ids` is not emptied first. False when none matched.
    bool GetAllHandlerIDs(bool input, const zvcore::UTF16String& extension,
                          std::vector<zvcore::utility::Guid>& ids) const;
    /// The identifier of a built-in handler; the null identifier for any other index.
    static zvcore::utility::Guid GetNativeHandlerID(NativePluginIndex index);
    /// The title of the first output format of `id`'s record; false when it writes nothing.
    bool GetSimpleFormatName(const zvcore::utility::Guid& id, zvcore::UTF16String& name) const;
    /// True when `id`'s record writes at least one format.
    bool CanExport(const zvcore::utility::Guid& id) const;

    // --- the state of the plug-ins (for listings)
    /// True when the plug-in of `id` is loaded now.
    bool IsLoaded(const zvcore::utility::Guid& id) const;
    /// The titles of the modules that were refused since the last Initialize, in name order.
    std::vector<zvcore::UTF16String> GetFailedModules() const;

    SessionPluginLoaded& GetSessionPluginLoadedSignal();

    /// The localised message of a plug-in's return code.
    static zvcore::UTF16String GetReturnCodeMessage(int32_t code);

    /// Reads `file` through the plug-in of `handler` into `info`. Returns the plug-in's return
    /// code, or -8 (with the reason in `errors`) when no plug-in could be reached. The plug-in's
    /// warnings are appended to `errors`.
    int32_t ImportFile(const boost::intrusive_ptr<AssetSpecifier>& file, const zvcore::utility::Guid& handler,
                       const boost::intrusive_ptr<session::SessionInfo>& info, hbe::ExtendedErrorInfo& errors,
                       ImportProgressCallback progress, AssetFolderCallback assetFolder);
    /// A new, not started operation that writes `info` to `path` through the plug-in of
    /// `handler` (an app::ExportMultitrackOperation); null when the plug-in cannot be reached.
    boost::intrusive_ptr<hbe::AsyncOperation> CreateExportOperation(const zvcore::UTF16String& path,
                                                                    const zvcore::utility::Guid& handler,
                                                                    const boost::intrusive_ptr<session::SessionInfo>& info,
                                                                    hbe::ExportConstants::ExportType type,
                                                                    bool autoSave);
    /// Makes the export as CreateExportOperation (not an auto-save) and starts it as a job of
    /// `document`, `finished` connected in group 50. False when there is no operation.
    /// @pre `document` is not null.
    bool ExportFile(const zvcore::UTF16String& path, const zvcore::utility::Guid& handler,
                    const boost::intrusive_ptr<session::SessionInfo>& info, hbe::ExportConstants::ExportType type,
                    const FinishedCallback& finished, const boost::intrusive_ptr<MultitrackDocument>& document);

private:
    SessionHost();
    ~SessionHost();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
