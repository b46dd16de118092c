#pragma once
// The one registry of script object caches, and the purging that follows the open documents.
//
// Caches are kept under a text key: the cache kind's number in decimal, followed, for a kind that
// is kept per document, by the document's Guid text and any second identifier. Kind 1 (the
// document cache, "1") holds the document proxies keyed by the document's unique Guid; kind 4 (the
// application cache, "4") holds application-wide objects under a Guid their owner chooses. A cache
// is made on its first request and lives as long as the manager; purging empties entries, never
// the registry. A later kind adds its key builder and accessor beside these and reaches its cache
// through GetCache<C>(key).
//
// When the document manager removes a document, the manager drops the document's proxy from the
// document cache and invalidates it, so a script still holding it gets "invalid object", and a
// later request makes a new proxy.
//
// Life: made on the main thread by the initializer (InitializeScriptClasses) and released by
// Terminate before the document manager goes, since its connection would otherwise disconnect
// from a destroyed signal at exit. The accessors may be called from any thread while it is up; a
// call while it is down raises the script error "not available".

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Scripting/Application/ScriptObjectCache.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace app {
class Document;
}

namespace hsc::dom {

class ScriptObjectCacheManager {
public:
    /// Main thread: makes the manager and connects it to the document manager's documents-removed
    /// signal. Nothing when it is up.
    static void Initialize();
    /// Main thread: disconnects and drops every cache (their objects released, not invalidated).
    /// Nothing when it is down.
    static void Terminate();
    static bool IsInitialized();
    /// The manager; throws zvscripting::ScriptException (kScriptException_NotAvailable) while it
    /// is down.
    static ScriptObjectCacheManager& GetInstance();

    ~ScriptObjectCacheManager();
    ScriptObjectCacheManager(const ScriptObjectCacheManager&) = delete;
    ScriptObjectCacheManager& operator=(const ScriptObjectCacheManager&) = delete;

    /// The cache under `key`, made as a C on the first request. Null when the key holds a cache of
    /// another class (each kind builds keys of its own, so a caller never sees this).
    template <class C>
    boost::intrusive_ptr<C> GetCache(const zvcore::UTF16String& key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        boost::intrusive_ptr<ScriptObjectCacheBase>& held = registry_[key];
        if (!held)
            held = new C();
        return boost::intrusive_ptr<C>(dynamic_cast<C*>(held.get()));
    }

    using GuidCache = GenericScriptObjectCache<zvcore::utility::Guid>;
    /// Kind 1. Emptied first (without invalidating) when the exclusion setting now in force
    /// (zvscripting::GetIgnoreDOMExcludeFlag, the calling run's) differs from the one its proxies
    /// were made under: which class a document's proxy has depends on it.
    boost::intrusive_ptr<GuidCache> GetDocumentCache();
    /// Kind 4.
    boost::intrusive_ptr<GuidCache> GetAppCache();

private:
    ScriptObjectCacheManager();

    /// Main thread: the document left the open-document list.
    void OnDocumentsRemoved(const std::vector<boost::intrusive_ptr<app::Document>>& documents);
    /// Drops the document's proxy from the document cache, invalidating it.
    void PurgeDocumentCache(const boost::intrusive_ptr<app::Document>& document);

    std::mutex mutex_;
    std::map<zvcore::UTF16String, boost::intrusive_ptr<ScriptObjectCacheBase>> registry_;
    bool proxiesIgnoreExclusion_ = false;
    boost::signals2::scoped_connection documentsRemoved_;
};

/// Kind 1 of the manager: the document proxies, keyed by the document's unique Guid.
boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> GetDocumentCache();
/// Kind 4 of the manager: application-wide objects under a Guid their owner chooses; never purged.
boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> GetAppCache();

} // namespace hsc::dom
