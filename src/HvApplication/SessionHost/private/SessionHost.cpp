/*
 * Keeps the list of session plug-ins found in the "Session" folder and passes imports and exports
 * to the one named by its identifier. Initialize lists the modules and for each takes a cached
 * record or loads the module; a plug-in known by its record alone is loaded when GetPlugin first
 * needs it. What a plug-in reads or writes is answered from the records, without loading it. One
 * mutex guards the lists, and it is released before plug-in code runs or the loaded signal fires.
 */
#include "SessionHost/SessionHost.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionHost/SessionPlugin.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionMessages.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/DirIterator.h"
#include "zvcore/filesupport/File.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::utility::Guid;

// Compared with the extension including its dot.
constexpr const char16_t* kModuleExtension = u".hses";
constexpr int kExportFinishedGroup = 50;

void TraceStartup(const std::string& message)
{
    static const zvcore::debug::TraceChannel trace("HvLog.Startup", 5);
    trace(message);
}

void TracePlugIns(const std::string& message)
{
    static const zvcore::debug::TraceChannel trace("HvLog.Plug-in", 6);
    trace(message);
}

} // namespace

struct SessionHost::Impl {
    // Guards the containers below, which the media browser reads from its workers. Never held
    // while a plug-in runs or a signal fires.
    mutable std::mutex mutex;
    // Counted pointers: a caller that got one from GetPlugin keeps the object alive after it
    // leaves this list.
    std::vector<SessionPlugin::Ptr> loaded;
    /// Every plug-in known, loaded or only cached, in discovery order.
    std::vector<SessionPlugInInfo> infos;
    /// Module title to its full path, one per ".hses" file of the folder.
    std::map<UTF16String, UTF16String> modules;
    /// Titles of the modules that were refused.
    std::set<UTF16String> failed;
    // Fired with the null identifier, which names no plug-in, so listeners have to read the whole
    // list.
    SessionPluginLoaded pluginLoaded;

    // The caller must hold the mutex, and may use the pointer only until it lets go: it leads into
    // `infos`, where an insertion or removal can move the records.
    const SessionPlugInInfo* Find(const Guid& id) const
    {
        const auto it = std::find_if(infos.begin(), infos.end(), [&](const SessionPlugInInfo& i) { return i.id == id; });
        return it == infos.end() ? nullptr : &*it;
    }

    // The list is emptied under the lock and the plug-ins are unloaded after it, since Unload runs
    // module code. The records in `infos` stay, so a plug-in can be loaded again later.
    void UnloadAll()
    {
        std::vector<SessionPlugin::Ptr> plugins;
        {
            std::lock_guard lock(mutex);
            plugins.swap(loaded);
        }
        for (const SessionPlugin::Ptr& plugin : plugins)
            plugin->Unload();
    }

    // Loads one module and puts the plug-in's own description where the cached one stood. It does
    // not fire the signal; that is left to the callers, so that Initialize can fire once for many
    // modules. The mutex must not be held on entry.
    SessionPlugin::Ptr LoadPlugin(const UTF16String& title, const UTF16String& path)
    {
        TracePlugIns("Loading Session plug-in: " + zvcore::UTF16to8(title));
        size_t position = 0;
        {
            std::lock_guard lock(mutex);
            const auto cached = std::find_if(infos.begin(), infos.end(),
                                             [&](const SessionPlugInInfo& i) { return i.moduleName == title; });
            // Without a cached record this is the size of the list, so the new one goes to the
            // end. With A, B, C and a load of B it is 1: the list becomes A, C and then A, B, C
            // again, which keeps the discovery order that GetHandlerID depends on.
            position = static_cast<size_t>(cached - infos.begin());
            if (cached != infos.end())
                infos.erase(cached);
        }
        std::string why;
        SessionPlugin::Ptr plugin = SessionPlugin::Load(path, &why);
        if (!plugin) {
            TracePlugIns("Refused Session plug-in: " + zvcore::UTF16to8(title) + " (" + why + ")");
            std::lock_guard lock(mutex);
            // Remembered until the next Initialize. The cached record was removed above and is not
            // put back, so a refused plug-in no longer counts as installed.
            failed.insert(title);
            return nullptr;
        }
        // The reference stays valid because `plugin` is held until the end of the method.
        const SessionPlugInInfo& info = plugin->GetPlugInInfo();
        {
            std::lock_guard lock(mutex);
            loaded.push_back(plugin);
            // The lock was released during the load and the list may have become shorter, so the
            // position is limited to its present size.
            infos.insert(infos.begin() + static_cast<std::ptrdiff_t>(std::min(position, infos.size())), info);
        }
        TracePlugIns(zvcore::UTF16to8(info.description) + ". ID: " + info.id.AsStdString());
        return plugin;
    }

    // Returns the loaded plug-in or loads it now from its record; null when the identifier is
    // unknown, the module was refused or its path is not listed.
    SessionPlugin::Ptr GetPlugin(const Guid& id)
    {
        UTF16String title;
        UTF16String path;
        {
            std::lock_guard lock(mutex);
            for (const SessionPlugin::Ptr& plugin : loaded)
                if (plugin->GetPlugInInfo().id == id)
                    return plugin;
            const SessionPlugInInfo* info = Find(id);
            if (!info || failed.count(info->moduleName))
                return nullptr;
            const auto module = modules.find(info->moduleName);
            if (module == modules.end())
                return nullptr;
            // Copied while the lock is held: `info` leads into `infos`, from which LoadPlugin
            // erases this very record.
            title = info->moduleName;
            path = module->second;
        }
        SessionPlugin::Ptr plugin = LoadPlugin(title, path);
        // Fired after the lock is released. A listener that calls GetPlugInInfo takes the same
        // mutex, which is not recursive, and would otherwise block forever.
        if (plugin)
            pluginLoaded(Guid());
        return plugin;
    }
};

SessionHost::SessionHost() : impl_(std::make_unique<Impl>()) {}

SessionHost::~SessionHost() { impl_->UnloadAll(); }

SessionHost& SessionHost::Instance()
{
    static SessionHost host;
    return host;
}

// Can be called again: it starts by unloading everything. It returns true even when modules were
// refused; GetFailedModules tells which.
bool SessionHost::Initialize(const std::vector<SessionPlugInInfo>* cachedPlugins, ProgressCallback progress)
{
    TraceStartup("Session Host initialization sequence started...");
    if (progress)
        progress(GetLocString("$$$/HvBackEnd/SessionHost/InitStart=Session"));
    // Must stay outside the lock below, as UnloadAll takes the mutex itself.
    impl_->UnloadAll();
    {
        // The folder is listed afresh: what an earlier run listed or refused is forgotten.
        std::lock_guard lock(impl_->mutex);
        impl_->infos.clear();
        impl_->modules.clear();
        impl_->failed.clear();
    }

    const zvcore::filesupport::Dir folder(zvcore::filesupport::commondirs::PluginsDir(), u"Session");
    std::vector<zvcore::filesupport::File> files;
    // The listing is finished before the first module is loaded, so no plug-in code runs during
    // the walk.
    for (auto it = folder.BeginFiles(true, nullptr, false, {}); it != zvcore::filesupport::Dir::EndFiles(); ++it)
        files.push_back(*it);

    bool anyLoaded = false;
    for (const zvcore::filesupport::File& file : files) {
        if (file.GetExtension(true) != kModuleExtension)
            continue;
        const UTF16String title = file.GetTitle();
        const UTF16String path = file.FullPath();
        const SessionPlugInInfo* cached = nullptr;
        // The last record with this title wins. `cached` points into the caller's vector, which
        // must not change during the loop.
        if (cachedPlugins)
            for (const SessionPlugInInfo& info : *cachedPlugins)
                if (info.moduleName == title)
                    cached = &info;
        {
            // The path is stored for cached modules too, because GetPlugin needs it to load them
            // later.
            std::lock_guard lock(impl_->mutex);
            impl_->modules[title] = path;
            if (cached)
                impl_->infos.push_back(*cached);
        }
        // No modification time is compared here, so the caller must pass records that still match
        // the files.
        if (cached) {
            TracePlugIns("Skipping Session plug-in: " + zvcore::UTF16to8(title));
            continue;
        }
        if (progress)
            progress(title);
        // A refused module gives null and the loop goes on with the next one.
        if (impl_->LoadPlugin(title, path))
            anyLoaded = true;
    }

    TraceStartup("Session Host initialization sequence complete.");
    // One signal for the whole run: three modules loaded mean one signal, and a start served fully
    // from cached records means none.
    if (anyLoaded)
        impl_->pluginLoaded(Guid());
    if (progress)
        progress(GetLocString("$$$/HvBackEnd/SessionHost/InitEnd=Session"));
    return true;
}

// The records stay, so IsInstalled still answers true afterwards and GetPlugin would load a module
// again.
void SessionHost::Terminate() { impl_->UnloadAll(); }

bool SessionHost::IsInstalled(const Guid& id) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->Find(id) != nullptr;
}

// The caller gets a copy that replaces the former content of `plugins`, and can use it without the
// lock.
void SessionHost::GetPlugInInfo(std::vector<SessionPlugInInfo>& plugins) const
{
    std::lock_guard lock(impl_->mutex);
    plugins = impl_->infos;
}

// `info` is left unchanged when the identifier is unknown.
void SessionHost::GetPlugInInfoForID(const Guid& id, SessionPlugInInfo& info) const
{
    std::lock_guard lock(impl_->mutex);
    if (const SessionPlugInInfo* found = impl_->Find(id))
        info = *found;
}

void SessionHost::GetInputExtensions(std::vector<SessionExtensions>& formats) const
{
    std::lock_guard lock(impl_->mutex);
    formats.clear();
    for (const SessionPlugInInfo& plugin : impl_->infos)
        formats.insert(formats.end(), plugin.inputs.begin(), plugin.inputs.end());
}

// The search does not stop at a match, so the last plug-in in discovery order wins: if A and B
// both list an extension, `id` becomes B's. Without a match `id` keeps its value. The extension
// must equal the plug-in's spelling, including case.
bool SessionHost::GetHandlerID(bool input, const UTF16String& extension, Guid& id) const
{
    std::lock_guard lock(impl_->mutex);
    bool found = false;
    for (const SessionPlugInInfo& plugin : impl_->infos)
        for (const SessionExtensions& format : input ? plugin.inputs : plugin.outputs)
            if (std::find(format.extensions.begin(), format.extensions.end(), extension) != format.extensions.end()) {
                id = plugin.id;
                found = true;
            }
    return found;
}

// Matches are appended in discovery order and `ids` is not cleared first. A plug-in that lists the
// extension in two of its formats is added twice.
bool SessionHost::GetAllHandlerIDs(bool input, const UTF16String& extension, std::vector<Guid>& ids) const
{
    std::lock_guard lock(impl_->mutex);
    bool found = false;
    for (const SessionPlugInInfo& plugin : impl_->infos)
        for (const SessionExtensions& format : input ? plugin.inputs : plugin.outputs)
            if (std::find(format.extensions.begin(), format.extensions.end(), extension) != format.extensions.end()) {
                ids.push_back(plugin.id);
                found = true;
            }
    return found;
}

Guid SessionHost::GetNativeHandlerID(NativePluginIndex index)
{
    // The position in the table is the value of NativePluginIndex, so the order must follow that
    // enumeration.
    static const char* const kNativeIDs[] = {
        "E4FE4447-02D0-44c6-90C8-89D5083FCD26", "611577B8-4C4F-4253-A29D-F01516CDEB90",
        "94DEBB27-326B-4457-92BA-84D6E6F75567", "D22D3D0C-2F52-4651-BD94-F73EB80B7E2C",
        "5A3F5D33-4943-437D-9468-34CA18773993",
    };
    const int i = static_cast<int>(index);
    // With five entries, 0 to 4 are valid; another value gives the null identifier instead of a
    // read past the table.
    if (i < 0 || i >= static_cast<int>(std::size(kNativeIDs)))
        return Guid();
    return Guid::FromString(kNativeIDs[i]);
}

// The name is the title of the plug-in's first output format; a plug-in that only imports has
// none, and `name` is left as it was.
bool SessionHost::GetSimpleFormatName(const Guid& id, UTF16String& name) const
{
    std::lock_guard lock(impl_->mutex);
    const SessionPlugInInfo* info = impl_->Find(id);
    if (!info || info->outputs.empty())
        return false;
    name = info->outputs.front().title;
    return true;
}

bool SessionHost::CanExport(const Guid& id) const
{
    std::lock_guard lock(impl_->mutex);
    const SessionPlugInInfo* info = impl_->Find(id);
    return info && !info->outputs.empty();
}

// Unlike IsInstalled, this is false for a plug-in known by its cached record alone.
bool SessionHost::IsLoaded(const Guid& id) const
{
    std::lock_guard lock(impl_->mutex);
    return std::any_of(impl_->loaded.begin(), impl_->loaded.end(),
                       [&](const SessionPlugin::Ptr& plugin) { return plugin->GetPlugInInfo().id == id; });
}

// The titles come sorted, as the set keeps them, not in discovery order.
std::vector<UTF16String> SessionHost::GetFailedModules() const
{
    std::lock_guard lock(impl_->mutex);
    return {impl_->failed.begin(), impl_->failed.end()};
}

SessionHost::SessionPluginLoaded& SessionHost::GetSessionPluginLoadedSignal() { return impl_->pluginLoaded; }

UTF16String SessionHost::GetReturnCodeMessage(int32_t code) { return GetSessionReturnCodeMessage(code); }

int32_t SessionHost::ImportFile(const boost::intrusive_ptr<AssetSpecifier>& file, const Guid& handler,
                                const boost::intrusive_ptr<session::SessionInfo>& info, hbe::ExtendedErrorInfo& errors,
                                ImportProgressCallback progress, AssetFolderCallback assetFolder)
{
    // The answer is copied into a flag so that the lock ends before GetPlugin, which locks the
    // same mutex.
    bool none = false;
    {
        std::lock_guard lock(impl_->mutex);
        none = impl_->infos.empty();
    }
    if (none) {
        // `errors` carries -1 and the text for the user, while the return value -8 tells the
        // caller that no plug-in was reached.
        errors.SetErrorCode(-1);
        errors.SetErrorText(GetLocString(
            "$$$/HvBackEnd/SessionHost/NoPlugIns=There is no installed Session plug-in to open this file."));
        return kSessionHostReturnCode_NoPlugIn;
    }
    // May load the module now and fire the loaded signal on the calling thread.
    const SessionPlugin::Ptr plugin = impl_->GetPlugin(handler);
    if (!plugin) {
        errors.SetErrorCode(-1);
        errors.SetErrorText(
            GetLocString("$$$/HvBackEnd/SessionHost/FindPlugIn=Could not find the specified plug-in to open this file."));
        return kSessionHostReturnCode_NoPlugIn;
    }
    // The local pointer keeps the plug-in object alive during the import, which runs without the
    // host's lock.
    return plugin->ImportFile(file, info, errors, std::move(progress), std::move(assetFolder));
}

boost::intrusive_ptr<hbe::AsyncOperation> SessionHost::CreateExportOperation(
    const UTF16String& path, const Guid& handler, const boost::intrusive_ptr<session::SessionInfo>& info,
    hbe::ExportConstants::ExportType type, bool autoSave)
{
    // The module is loaded here, on the caller's thread, and not when the operation runs, so a
    // plug-in that cannot be loaded shows at once as a null result.
    SessionPlugin::Ptr plugin = impl_->GetPlugin(handler);
    if (!plugin)
        return nullptr;
    // `autoSave` changes the two texts and nothing else about the export.
    const UTF16String description =
        autoSave ? GetLocString("$$$/app/export/AutoSaveMultitrackDescription=Recovery Data Auto Save")
                 : GetLocString("$$$/app/export/ExportMultitrackDescription=Multitrack Save");
    const UTF16String progress =
        autoSave ? GetLocString("$$$/app/export/AutoSaveMultitrackProgress=Auto Saving Recovery Data...")
                 : GetLocString("$$$/app/export/ExportMultitrackProgress=Saving Multitrack...");
    // The progress text comes before the general description. Both have the same type, so swapping
    // them would compile unnoticed.
    return new ExportMultitrackOperation(progress, description, std::move(plugin), path, info, type);
}

bool SessionHost::ExportFile(const UTF16String& path, const Guid& handler,
                             const boost::intrusive_ptr<session::SessionInfo>& info,
                             hbe::ExportConstants::ExportType type, const FinishedCallback& finished,
                             const boost::intrusive_ptr<MultitrackDocument>& document)
{
    // Tested first, so that no module is loaded for an export that has no document to run in.
    if (!document)
        return false;
    const boost::intrusive_ptr<hbe::AsyncOperation> operation = CreateExportOperation(path, handler, info, type, false);
    if (!operation)
        return false;
    document->StartAsyncOperation(operation, finished, kExportFinishedGroup);
    // True means that the operation was handed to the document, not that the file has been
    // written.
    return true;
}

} // namespace app
