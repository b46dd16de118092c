#include "SessionHost/SessionPlugInInfoCache.h"

#include "PlugInInfoCacheFile.h"
#include "SessionHost/SessionHost.h"
#include "zvcore/proplist/PropList.h"

namespace app {

namespace {

using zvcore::proplist::PropList;

const plugincache::CacheFile kCache{u"SessionPlugInInfoCache.xml", 1.1f, u"Session", u".hses"};

// One format list of a module; false when its key is missing or an entry lacks a value.
bool ReadFormats(const PropList& module, const char* key, std::vector<SessionExtensions>& formats)
{
    const PropList* list = module.GetSubList(key);
    if (!list)
        return false;
    return plugincache::ForEachIndexed(*list, [&](const PropList& entry) {
        SessionExtensions format;
        if (!entry.GetValue("Title", format.title) || !entry.GetValue("Extensions", format.extensions))
            return false;
        formats.push_back(std::move(format));
        return true;
    });
}

bool ReadRecord(const PropList& module, SessionPlugInInfo& record)
{
    zvcore::UTF16String id;
    return module.GetValue("ModuleName", record.moduleName) && module.GetValue("ID", id) &&
           zvcore::utility::Guid::StringToGUID(std::u16string_view(id), record.id) &&
           module.GetValue("Description", record.description) &&
           module.GetValue("LastModified", record.lastModified) && ReadFormats(module, "Inputs", record.inputs) &&
           ReadFormats(module, "Outputs", record.outputs);
}

bool WriteFormats(PropList& module, const char* key, const std::vector<SessionExtensions>& formats)
{
    PropList* list = module.NewSubList(key);
    if (!list)
        return false;
    for (size_t i = 0; i < formats.size(); ++i) {
        PropList* entry = plugincache::NewIndexed(*list, i);
        if (!entry)
            return false;
        entry->SetValue("Title", formats[i].title);
        entry->SetValue("Extensions", formats[i].extensions);
    }
    return true;
}

} // namespace

SessionPlugInInfoCache& SessionPlugInInfoCache::Get()
{
    static SessionPlugInInfoCache cache;
    return cache;
}

void SessionPlugInInfoCache::Initialize(bool useCache)
{
    loaded_ = SessionHost::Instance().GetSessionPluginLoadedSignal().connect(
        [this](const zvcore::utility::Guid& id) { OnSessionPluginLoaded(id); });
    plugins_.clear();
    if (!useCache)
        return;
    // One read of the file serves the update test and the records.
    PropList file;
    if (!plugincache::ReadCurrent(kCache, file))
        return;
    if (plugincache::IsPluginFolderUpdated(kCache, file)) {
        plugincache::Delete(kCache);
        return;
    }
    const PropList* modules = file.GetSubList("Modules");
    if (!modules)
        return;
    plugincache::ForEachIndexed(*modules, [&](const PropList& module) {
        SessionPlugInInfo record;
        if (!ReadRecord(module, record))
            return false;
        plugins_.push_back(std::move(record));
        return true;
    });
}

bool SessionPlugInInfoCache::IsSessionPluginUpdated() const { return plugincache::IsPluginFolderUpdated(kCache); }

void SessionPlugInInfoCache::SerializeToDisk()
{
    std::vector<SessionPlugInInfo> records;
    SessionHost::Instance().GetPlugInInfo(records);
    PropList file;
    file.SetValue("Version", kCache.version);
    PropList* modules = file.NewSubList("Modules");
    if (!modules)
        return;
    for (size_t i = 0; i < records.size(); ++i) {
        const SessionPlugInInfo& record = records[i];
        PropList* module = plugincache::NewIndexed(*modules, i);
        if (!module)
            return;
        module->SetValue("ModuleName", record.moduleName);
        module->SetValue("ID", record.id.AsString());
        module->SetValue("Description", record.description);
        module->SetValue("LastModified", record.lastModified);
        if (!WriteFormats(*module, "Inputs", record.inputs) || !WriteFormats(*module, "Outputs", record.outputs))
            return;
    }
    plugincache::Save(kCache, file);
}

void SessionPlugInInfoCache::OnSessionPluginLoaded(const zvcore::utility::Guid&) { SerializeToDisk(); }

} // namespace app
