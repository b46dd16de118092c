#include "SessionHost/PlioxInfoCache.h"

#include "PlugInInfoCacheFile.h"
#include "zvcore/proplist/PropList.h"

namespace app {

namespace {

using zvcore::proplist::PropList;

const plugincache::CacheFile kCache{u"@PlioxInfoCache.xml", 2.0f, u"Pliox", u".pliox"};

bool ReadFormats(const PropList& module, const char* key, std::vector<hbe::PlioxFileTypeInfo>& formats)
{
    const PropList* list = module.GetSubList(key);
    if (!list)
        return false;
    return plugincache::ForEachIndexed(*list, [&](const PropList& entry) {
        hbe::PlioxFileTypeInfo format;
        if (!entry.GetValue("FormatID", format.FormatID) || !entry.GetValue("Title", format.Title) ||
            !entry.GetValue("OverrideUI", format.OverrideUI) || !entry.GetValue("Extensions", format.Extensions))
            return false;
        formats.push_back(std::move(format));
        return true;
    });
}

bool ReadRecord(const PropList& module, hbe::PlioxInfo& record)
{
    zvcore::UTF16String id;
    return module.GetValue("ModuleName", record.ModuleName) && module.GetValue("ID", id) &&
           zvcore::utility::Guid::StringToGUID(std::u16string_view(id), record.ID) &&
           module.GetValue("Description", record.Description) &&
           module.GetValue("LastModified", record.LastModified) && ReadFormats(module, "Inputs", record.Inputs) &&
           ReadFormats(module, "Outputs", record.Outputs);
}

bool WriteFormats(PropList& module, const char* key, const std::vector<hbe::PlioxFileTypeInfo>& formats)
{
    PropList* list = module.NewSubList(key);
    if (!list)
        return false;
    for (size_t i = 0; i < formats.size(); ++i) {
        PropList* entry = plugincache::NewIndexed(*list, i);
        if (!entry)
            return false;
        entry->SetValue("FormatID", formats[i].FormatID);
        entry->SetValue("Title", formats[i].Title);
        entry->SetValue("OverrideUI", formats[i].OverrideUI);
        entry->SetValue("Extensions", formats[i].Extensions);
    }
    return true;
}

} // namespace

PlioxInfoCache& PlioxInfoCache::Get()
{
    static PlioxInfoCache cache;
    return cache;
}

void PlioxInfoCache::Initialize(bool useCache)
{
    loaded_ = hbe::PlioxHost::Instance().GetPlioxPluginLoadedSignal().connect(
        [this](const zvcore::utility::Guid& id) { OnPlioxPluginLoaded(id); });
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
        hbe::PlioxInfo record;
        if (!ReadRecord(module, record))
            return false;
        plugins_.push_back(std::move(record));
        return true;
    });
}

const hbe::PlioxInfo* PlioxInfoCache::GetPlioxInfo(const zvcore::utility::Guid& id) const
{
    for (const hbe::PlioxInfo& record : plugins_)
        if (record.ID == id)
            return &record;
    return nullptr;
}

bool PlioxInfoCache::IsPlioxPluginUpdated() const { return plugincache::IsPluginFolderUpdated(kCache); }

void PlioxInfoCache::SerializeToDisk()
{
    std::vector<hbe::PlioxInfo> records;
    hbe::PlioxHost::Instance().GetPlugInInfo(records);
    PropList file;
    file.SetValue("Version", kCache.version);
    PropList* modules = file.NewSubList("Modules");
    if (!modules)
        return;
    for (size_t i = 0; i < records.size(); ++i) {
        const hbe::PlioxInfo& record = records[i];
        PropList* module = plugincache::NewIndexed(*modules, i);
        if (!module)
            return;
        module->SetValue("ModuleName", record.ModuleName);
        module->SetValue("ID", record.ID.AsString());
        module->SetValue("Description", record.Description);
        module->SetValue("LastModified", record.LastModified);
        if (!WriteFormats(*module, "Inputs", record.Inputs) || !WriteFormats(*module, "Outputs", record.Outputs))
            return;
    }
    plugincache::Save(kCache, file);
}

void PlioxInfoCache::OnPlioxPluginLoaded(const zvcore::utility::Guid&) { SerializeToDisk(); }

} // namespace app
