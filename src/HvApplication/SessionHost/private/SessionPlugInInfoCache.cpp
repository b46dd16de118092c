/*
 * Keeps an on-disk list of session plug-in records. Initialize subscribes to the host's
 * plug-in-loaded signal and, if asked, fills plugins_ from the file; from then on each load
 * rewrites the file from the host's own list. Reading, writing and the folder check share kCache,
 * and both directions go through kLayout.
 */
#include "SessionHost/SessionPlugInInfoCache.h"

#include "PlugInInfoCacheFile.h"
#include "SessionHost/SessionHost.h"
#include "zvcore/proplist/PropList.h"

namespace app {

namespace {

using zvcore::proplist::PropList;

const plugincache::CacheFile kCache{u"SessionPlugInInfoCache.xml", 1.1f, u"Session", u".hses"};

bool ReadFormat(const PropList& entry, SessionExtensions& format)
{
    // Both keys must be present for a format to count as read; a missing title leaves the
    // extensions unread.
    return entry.GetValue("Title", format.title) && entry.GetValue("Extensions", format.extensions);
}

void WriteFormat(PropList& entry, const SessionExtensions& format)
{
    entry.SetValue("Title", format.title);
    entry.SetValue("Extensions", format.extensions);
}

const plugincache::RecordLayout<SessionPlugInInfo, SessionExtensions> kLayout{
    &SessionPlugInInfo::moduleName, &SessionPlugInInfo::id, &SessionPlugInInfo::description,
    &SessionPlugInInfo::lastModified, &SessionPlugInInfo::inputs, &SessionPlugInInfo::outputs,
    ReadFormat, WriteFormat};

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
    // Cleared first, so a call with useCache false leaves no records from an earlier call.
    plugins_.clear();
    if (useCache)
        plugins_ = plugincache::ReadRecords(kCache, kLayout);
}

bool SessionPlugInInfoCache::IsSessionPluginUpdated() const { return plugincache::IsPluginFolderUpdated(kCache); }

void SessionPlugInInfoCache::SerializeToDisk()
{
    std::vector<SessionPlugInInfo> records;
    SessionHost::Instance().GetPlugInInfo(records);
    plugincache::WriteRecords(kCache, kLayout, records);
}

void SessionPlugInInfoCache::OnSessionPluginLoaded(const zvcore::utility::Guid&) { SerializeToDisk(); }

} // namespace app
