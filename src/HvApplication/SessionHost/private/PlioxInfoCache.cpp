/*
 * Keeps the descriptions of the Pliox plug-ins between runs, supplying the file name, version and
 * record layout that the shared cache templates need. Initialize connects to the host's loaded
 * signal and may fill the list from the file. Each loaded signal then writes the file again from
 * the host's list, not from the one read at the start.
 */
#include "SessionHost/PlioxInfoCache.h"

#include "PlugInInfoCacheFile.h"
#include "zvcore/proplist/PropList.h"

namespace app {

namespace {

using zvcore::proplist::PropList;

const plugincache::CacheFile kCache{u"@PlioxInfoCache.xml", 2.0f, u"Pliox", u".pliox"};

bool ReadFormat(const PropList& entry, hbe::PlioxFileTypeInfo& format)
{
    // The chain stops at the first value that is missing. The caller then drops the half-filled
    // format and ends the reading of records there.
    return entry.GetValue("FormatID", format.FormatID) && entry.GetValue("Title", format.Title) &&
           entry.GetValue("OverrideUI", format.OverrideUI) && entry.GetValue("Extensions", format.Extensions);
}

// The keys must match those of ReadFormat, or the files written here would be refused when read.
void WriteFormat(PropList& entry, const hbe::PlioxFileTypeInfo& format)
{
    entry.SetValue("FormatID", format.FormatID);
    entry.SetValue("Title", format.Title);
    entry.SetValue("OverrideUI", format.OverrideUI);
    entry.SetValue("Extensions", format.Extensions);
}

// The order is that of RecordLayout's members. Several of them have the same type, so swapping
// two, such as the inputs and the outputs, would still compile and mix up the fields.
const plugincache::RecordLayout<hbe::PlioxInfo, hbe::PlioxFileTypeInfo> kLayout{
    &hbe::PlioxInfo::ModuleName, &hbe::PlioxInfo::ID, &hbe::PlioxInfo::Description, &hbe::PlioxInfo::LastModified,
    &hbe::PlioxInfo::Inputs, &hbe::PlioxInfo::Outputs, ReadFormat, WriteFormat};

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
    // Cleared even without the cache, so a second call does not keep records of the first.
    plugins_.clear();
    if (useCache)
        plugins_ = plugincache::ReadRecords(kCache, kLayout);
}

const hbe::PlioxInfo* PlioxInfoCache::GetPlioxInfo(const zvcore::utility::Guid& id) const
{
    // The pointer returned leads into `plugins_` and becomes invalid at the next Initialize.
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
    plugincache::WriteRecords(kCache, kLayout, records);
}

// The identifier is not needed, as the whole file is written anew.
void PlioxInfoCache::OnPlioxPluginLoaded(const zvcore::utility::Guid&) { SerializeToDisk(); }

} // namespace app
