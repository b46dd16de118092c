#include "Scripting/Application/ScriptObjectCacheManager.h"

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvcore/threads/Threads.h"

namespace hsc::dom {

namespace {

// The keys of the kinds kept once for the process.
const zvcore::UTF16String kDocumentCacheKey = u"1";
const zvcore::UTF16String kAppCacheKey = u"4";

std::mutex gInstanceMutex;
std::unique_ptr<ScriptObjectCacheManager> gInstance;

} // namespace

void ScriptObjectCacheManager::Initialize()
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance)
        gInstance.reset(new ScriptObjectCacheManager());
}

void ScriptObjectCacheManager::Terminate()
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    std::unique_ptr<ScriptObjectCacheManager> released;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        released = std::move(gInstance);
    }
    // Destroyed outside the lock: a proxy's destructor may ask for a cache, and finds none.
    released.reset();
}

bool ScriptObjectCacheManager::IsInitialized()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    return gInstance != nullptr;
}

ScriptObjectCacheManager& ScriptObjectCacheManager::GetInstance()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance)
        throw zvscripting::ScriptException(zvscripting::kScriptException_NotAvailable);
    return *gInstance;
}

ScriptObjectCacheManager::ScriptObjectCacheManager()
{
    documentsRemoved_ = app::DocumentManager::Get().GetDocumentsRemovedSignal().connect(
        [this](const std::vector<boost::intrusive_ptr<app::Document>>& documents) { OnDocumentsRemoved(documents); });
}

ScriptObjectCacheManager::~ScriptObjectCacheManager()
{
    documentsRemoved_.disconnect();
    std::map<zvcore::UTF16String, boost::intrusive_ptr<ScriptObjectCacheBase>> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released.swap(registry_);
    }
}

boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> ScriptObjectCacheManager::GetDocumentCache()
{
    const bool ignoreExclusion = zvscripting::GetIgnoreDOMExcludeFlag();
    boost::intrusive_ptr<GuidCache> cache = GetCache<GuidCache>(kDocumentCacheKey);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed = proxiesIgnoreExclusion_ != ignoreExclusion;
        proxiesIgnoreExclusion_ = ignoreExclusion;
    }
    // Not invalidated: a proxy still held (by an event on its way, say) stands for its document.
    if (changed)
        cache->RemoveAll(false);
    return cache;
}

boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> ScriptObjectCacheManager::GetAppCache()
{
    return GetCache<GuidCache>(kAppCacheKey);
}

void ScriptObjectCacheManager::OnDocumentsRemoved(const std::vector<boost::intrusive_ptr<app::Document>>& documents)
{
    for (const boost::intrusive_ptr<app::Document>& document : documents)
        if (document)
            PurgeDocumentCache(document);
}

void ScriptObjectCacheManager::PurgeDocumentCache(const boost::intrusive_ptr<app::Document>& document)
{
    GetCache<GuidCache>(kDocumentCacheKey)->RemoveObject(document->GetUniqueDocID(), true);
}

boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> GetDocumentCache()
{
    return ScriptObjectCacheManager::GetInstance().GetDocumentCache();
}

boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> GetAppCache()
{
    return ScriptObjectCacheManager::GetInstance().GetAppCache();
}

} // namespace hsc::dom
