#pragma once
// The one registry of script object caches, and the purging that follows the open documents, their
// tracks and their clips.
//
// Caches are kept under a text key: the cache kind's number in decimal, followed, for a kind that
// is kept per document, by the document's Guid text and any second identifier (a track ID in
// decimal, a clip's Guid text). Kind 1 is the whole key "1", so it never meets kind 10's keys.
//     1  "1"                  document proxies by the document's unique Guid
//     2  "2" doc              "AudioTrack" proxies by track ID
//     3  "3" doc              "AudioClip" proxies by clip Guid
//     4  "4"                  application-wide objects under a Guid their owner chooses
//     5  "5" doc              "EffectRackSlot" proxies of a waveform document's rack, by slot
//     6  "6" doc track        the same of a track's rack
//     7  "7" doc clip         the same of a clip's rack
//     8  "8" doc              "Effect" proxies of a waveform document's rack, by effect Guid
//     9  "9" doc track        the same of a track's rack
//     10 "10" doc clip        the same of a clip's rack
// A cache is made on its first request and lives as long as the manager; purging empties
// entries, never the registry. The manager empties kinds 1 to 3 only: when the document manager
// removes a document, its proxy, its track proxies and its clip proxies are dropped and
// invalidated (so a script still holding one gets "invalid object", and a later request makes a
// new one); when a session removes a track or a clip, that one proxy goes the same way; when it
// moves clips, the cached clip proxies learn their new track.
//
// Life: made on the main thread by the initializer (InitializeScriptClasses), which connects it to
// the document manager and to every open session's sequence, and released by Terminate before the
// document manager goes. No lock: the scripting thread reaches the caches while the main thread is
// parked for it, and the handlers run on the main thread between script calls (the model's signals
// take no lock either, so connecting and disconnecting happen on the main thread only). A call
// while the manager is down raises the script error "not available".

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Scripting/Application/ScriptObjectCache.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace app {
class Document;
}

namespace hbe {
class AudioTrack;
class Clip;
class ClipMove;
} // namespace hbe

namespace hsc::dom {

class AudioClipProxy;
class AudioTrackProxy;
class EffectProxy;
class EffectRackSlotProxy;

class ScriptObjectCacheManager {
public:
    using Guid = zvcore::utility::Guid;
    using GuidCache = GenericScriptObjectCache<Guid>;
    using AudioTrackCache = ScriptObjectCache<int, AudioTrackProxy>;
    using AudioClipCache = ScriptObjectCache<Guid, AudioClipProxy>;
    using EffectSlotCache = ScriptObjectCache<int, EffectRackSlotProxy>;
    using RackEffectCache = ScriptObjectCache<Guid, EffectProxy>;

    /// Main thread: makes the manager, connects it to the document manager's documents-added and
    /// documents-removed signals and connects every open document. Nothing when it is up.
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
        boost::intrusive_ptr<ScriptObjectCacheBase>& held = registry_[key];
        if (!held)
            held = new C();
        return boost::intrusive_ptr<C>(dynamic_cast<C*>(held.get()));
    }

    /// Kind 1. Emptied first (without invalidating) when the exclusion setting now in force
    /// (zvscripting::GetIgnoreDOMExcludeFlag, the calling run's) differs from the one its proxies
    /// were made under: which class a document's proxy has depends on it.
    boost::intrusive_ptr<GuidCache> GetDocumentCache();
    /// Kind 4.
    boost::intrusive_ptr<GuidCache> GetAppCache();
    /// Kinds 2 and 3.
    boost::intrusive_ptr<AudioTrackCache> GetAudioTrackCache(const Guid& document);
    boost::intrusive_ptr<AudioClipCache> GetAudioClipCache(const Guid& document);
    /// Kinds 5 to 7.
    boost::intrusive_ptr<EffectSlotCache> GetWaveDocumentEffectSlotCache(const Guid& document);
    boost::intrusive_ptr<EffectSlotCache> GetTrackEffectSlotCache(const Guid& document, int track);
    boost::intrusive_ptr<EffectSlotCache> GetClipEffectSlotCache(const Guid& document, const Guid& clip);
    /// Kinds 8 to 10.
    boost::intrusive_ptr<RackEffectCache> GetWaveDocumentRackEffectCache(const Guid& document);
    boost::intrusive_ptr<RackEffectCache> GetTrackRackEffectCache(const Guid& document, int track);
    boost::intrusive_ptr<RackEffectCache> GetClipRackEffectCache(const Guid& document, const Guid& clip);

    /// The registry key of a kind: the kind in decimal, then each identifier given.
    static zvcore::UTF16String KeyOf(int kind);
    static zvcore::UTF16String KeyOf(int kind, const Guid& document);
    static zvcore::UTF16String KeyOf(int kind, const Guid& document, int track);
    static zvcore::UTF16String KeyOf(int kind, const Guid& document, const Guid& clip);

private:
    ScriptObjectCacheManager();

    /// The cache of a kind kept per document: the registry's cache under KeyOf(kind, document),
    /// found again through an index by kind and document, so a lookup builds no key text.
    template <class C>
    boost::intrusive_ptr<C> CacheOfDocument(int kind, const Guid& document)
    {
        boost::intrusive_ptr<ScriptObjectCacheBase>& held = byDocument_[{kind, document}];
        if (!held)
            held = GetCache<C>(KeyOf(kind, document));
        return boost::intrusive_ptr<C>(dynamic_cast<C*>(held.get()));
    }

    /// The cache under `key` when one was made; null otherwise (nothing made).
    template <class C>
    boost::intrusive_ptr<C> FindCache(const zvcore::UTF16String& key) const
    {
        const auto found = registry_.find(key);
        return found == registry_.end() ? nullptr : boost::intrusive_ptr<C>(dynamic_cast<C*>(found->second.get()));
    }

    /// Connects the handlers to a listed session's sequence; nothing for another kind of
    /// document, one the document manager does not list, or one already connected.
    void ConnectDocument(const boost::intrusive_ptr<app::Document>& document);
    /// Disconnects the document's handlers, then purges its caches.
    void DisconnectDocument(const boost::intrusive_ptr<app::Document>& document);
    /// Drops and invalidates the document's clip and track proxies, then its document proxy.
    void PurgeDocumentCache(const boost::intrusive_ptr<app::Document>& document);

    void OnDocumentsAdded(const std::vector<boost::intrusive_ptr<app::Document>>& documents);
    void OnDocumentsRemoved(const std::vector<boost::intrusive_ptr<app::Document>>& documents);
    void OnAudioTrackRemoved(const Guid& document, const boost::intrusive_ptr<hbe::AudioTrack>& track);
    void OnClipRemoved(const Guid& document, const boost::intrusive_ptr<hbe::Clip>& clip);
    void OnClipMoved(const Guid& document, const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves);

    std::map<zvcore::UTF16String, boost::intrusive_ptr<ScriptObjectCacheBase>> registry_;
    /// The registry's caches of kinds 2, 3, 5 and 8 by kind and document (the registry never
    /// drops a cache, so the index stays true).
    std::map<std::pair<int, Guid>, boost::intrusive_ptr<ScriptObjectCacheBase>> byDocument_;
    bool proxiesIgnoreExclusion_ = false;
    boost::signals2::scoped_connection documentsAdded_;
    boost::signals2::scoped_connection documentsRemoved_;
    /// The connections to each session's sequence, by the document's unique Guid.
    std::map<Guid, std::vector<boost::signals2::connection>> modelConnections_;
};

/// Kind 1 of the manager: the document proxies, keyed by the document's unique Guid.
boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> GetDocumentCache();
/// Kind 4 of the manager: application-wide objects under a Guid their owner chooses; never purged.
boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> GetAppCache();
/// The other kinds (see above).
using CacheGuid = zvcore::utility::Guid;
boost::intrusive_ptr<ScriptObjectCacheManager::AudioTrackCache> GetAudioTrackCache(const CacheGuid& document);
boost::intrusive_ptr<ScriptObjectCacheManager::AudioClipCache> GetAudioClipCache(const CacheGuid& document);
boost::intrusive_ptr<ScriptObjectCacheManager::EffectSlotCache> GetWaveDocumentEffectSlotCache(const CacheGuid& document);
boost::intrusive_ptr<ScriptObjectCacheManager::EffectSlotCache> GetTrackEffectSlotCache(const CacheGuid& document,
                                                                                        int track);
boost::intrusive_ptr<ScriptObjectCacheManager::EffectSlotCache> GetClipEffectSlotCache(const CacheGuid& document,
                                                                                       const CacheGuid& clip);
boost::intrusive_ptr<ScriptObjectCacheManager::RackEffectCache> GetWaveDocumentRackEffectCache(const CacheGuid& document);
boost::intrusive_ptr<ScriptObjectCacheManager::RackEffectCache> GetTrackRackEffectCache(const CacheGuid& document,
                                                                                        int track);
boost::intrusive_ptr<ScriptObjectCacheManager::RackEffectCache> GetClipRackEffectCache(const CacheGuid& document,
                                                                                       const CacheGuid& clip);

// The get-or-create functions: the cached proxy, made on a miss by the cache and initialised with
// the arguments (the track ID given to the clip-level ones serves the new proxy only; no key holds
// it). Null when the factory makes no object of the class. The reference is into the cache: copy it.
const zvscripting::ScriptObjectPtr& GetCreateCachedAudioTrack(const CacheGuid& document, int track);
const zvscripting::ScriptObjectPtr& GetCreateCachedAudioClip(const CacheGuid& document, int track, const CacheGuid& clip);
const zvscripting::ScriptObjectPtr& GetCreateCachedWaveDocumentEffectSlot(const CacheGuid& document, int slot);
const zvscripting::ScriptObjectPtr& GetCreateCachedTrackEffectSlot(const CacheGuid& document, int track, int slot);
const zvscripting::ScriptObjectPtr& GetCreateCachedClipEffectSlot(const CacheGuid& document, int track,
                                                                 const CacheGuid& clip, int slot);
const zvscripting::ScriptObjectPtr& GetCreateCachedWaveDocumentRackEffect(const CacheGuid& document,
                                                                         const CacheGuid& effect);
const zvscripting::ScriptObjectPtr& GetCreateCachedTrackRackEffect(const CacheGuid& document, int track,
                                                                  const CacheGuid& effect);
const zvscripting::ScriptObjectPtr& GetCreateCachedClipRackEffect(const CacheGuid& document, int track,
                                                                 const CacheGuid& clip, const CacheGuid& effect);

// By the rack's owner: track -1 a waveform document's rack, else a null clip the track's, else the
// clip's.
boost::intrusive_ptr<ScriptObjectCacheManager::RackEffectCache> GetRackEffectCache(const CacheGuid& document, int track,
                                                                                   const CacheGuid& clip);
const zvscripting::ScriptObjectPtr& GetCreateCachedRackEffect(const CacheGuid& document, int track,
                                                             const CacheGuid& clip, const CacheGuid& effect);

} // namespace hsc::dom
