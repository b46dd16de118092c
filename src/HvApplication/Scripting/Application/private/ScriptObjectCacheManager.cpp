/*
 * Keeps the script objects that stand for documents, tracks, clips, effect slots and rack effects,
 * so that repeated requests get the same object. One manager, made and destroyed on the main
 * thread, owns a registry of caches under text keys built from a kind number and the owner's
 * identifiers. It listens to the document manager and to each open session: removals drop and
 * invalidate the proxies concerned, and clip moves update the track a clip proxy names. The free
 * functions at the end reach the manager and create a missing proxy on request, and they throw
 * when there is no manager.
 */
#include "Scripting/Application/ScriptObjectCacheManager.h"

#include <mutex>
#include <string>

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Effects/EffectProxy.h"
#include "Scripting/Effects/EffectRackSlotProxy.h"
#include "Scripting/Multitrack/AudioTrackProxy.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvcore/threads/Threads.h"

namespace hsc::dom {

using zvscripting::ScriptObjectPtr;

namespace {

// The number begins each registry key and so keeps apart caches that belong to the same document.
// Two kinds sharing a number would share an entry although their cache types may differ.
enum CacheKind : int {
    kCacheKind_Document = 1,
    kCacheKind_AudioTrack = 2,
    kCacheKind_AudioClip = 3,
    kCacheKind_App = 4,
    kCacheKind_WaveDocumentEffectSlot = 5,
    kCacheKind_TrackEffectSlot = 6,
    kCacheKind_ClipEffectSlot = 7,
    kCacheKind_WaveDocumentRackEffect = 8,
    kCacheKind_TrackRackEffect = 9,
    kCacheKind_ClipRackEffect = 10,
};

// Guards the gInstance pointer, not the contents of the manager or its caches.
std::mutex gInstanceMutex;
std::unique_ptr<ScriptObjectCacheManager> gInstance;

} // namespace

// A second call keeps the existing manager and its caches. Off the main thread nothing is made.
void ScriptObjectCacheManager::Initialize()
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    // The constructor runs with the lock held, and std::mutex is not recursive, so nothing it
    // calls may go through GetInstance or IsInitialized.
    if (!gInstance)
        gInstance.reset(new ScriptObjectCacheManager());
}

// Once the pointer has been moved out, GetInstance throws and IsInitialized returns false, even
// while the old manager is still being destroyed.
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

// The lock covers the check of the pointer alone. The reference is good until Terminate, so
// callers fetch it anew for each use and do not store it.
ScriptObjectCacheManager& ScriptObjectCacheManager::GetInstance()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance)
        throw zvscripting::ScriptException(zvscripting::kScriptException_NotAvailable);
    return *gInstance;
}

// Subscribes before it walks the documents already open. A document that arrives by both routes is
// connected once, because ConnectDocument ignores an id it already knows.
ScriptObjectCacheManager::ScriptObjectCacheManager()
{
    app::DocumentManager& documents = app::DocumentManager::Get();
    documentsAdded_ = documents.GetDocumentsAddedSignal().connect(
        [this](const std::vector<boost::intrusive_ptr<app::Document>>& added) { OnDocumentsAdded(added); });
    documentsRemoved_ = documents.GetDocumentsRemovedSignal().connect(
        [this](const std::vector<boost::intrusive_ptr<app::Document>>& removed) { OnDocumentsRemoved(removed); });
    // Documents open before the manager came up are connected as later ones are.
    const std::vector<boost::intrusive_ptr<app::Document>> open(documents.DocumentBegin(), documents.DocumentEnd());
    // Walks a copy of the list, so the loop does not depend on the document manager's iterators
    // while connections are made.
    for (const boost::intrusive_ptr<app::Document>& document : open)
        ConnectDocument(document);
}

// The handlers capture this as a raw pointer, so each connection must be cut before the members
// go.
ScriptObjectCacheManager::~ScriptObjectCacheManager()
{
    // The document signals go first, so no newly added document can extend modelConnections_ while
    // it is being walked below.
    documentsAdded_.disconnect();
    documentsRemoved_.disconnect();
    // Sessions may outlive the manager (it goes before the document manager empties): their
    // signals must not call into it afterwards.
    for (auto& [document, connections] : modelConnections_)
        for (boost::signals2::connection& connection : connections)
            connection.disconnect();
    modelConnections_.clear();
    byDocument_.clear();
    std::map<zvcore::UTF16String, boost::intrusive_ptr<ScriptObjectCacheBase>> released;
    // The caches are let go when released leaves scope, at which point registry_ is already empty.
    // Code that runs as a proxy is destroyed then meets an empty map, not one in the middle of
    // being cleared.
    released.swap(registry_);
}

// Decimal digits are plain ASCII, so each char can be widened to a UTF-16 unit as it is. Kind 7
// gives "7".
zvcore::UTF16String ScriptObjectCacheManager::KeyOf(int kind)
{
    const std::string digits = std::to_string(kind);
    return zvcore::UTF16String(digits.begin(), digits.end());
}

// kCacheKind_AudioTrack gives "2" followed by the document's Guid text. Code that finds a cache
// and code that creates it must build the key in the same way.
zvcore::UTF16String ScriptObjectCacheManager::KeyOf(int kind, const Guid& document)
{
    return KeyOf(kind) + document.AsString();
}

// Track 12 with kCacheKind_TrackEffectSlot gives "6", the Guid text, then "12".
zvcore::UTF16String ScriptObjectCacheManager::KeyOf(int kind, const Guid& document, int track)
{
    const std::string digits = std::to_string(track);
    return KeyOf(kind, document) + zvcore::UTF16String(digits.begin(), digits.end());
}

// The track is left out of a clip's key, so the key stays the same when the clip moves to another
// track.
zvcore::UTF16String ScriptObjectCacheManager::KeyOf(int kind, const Guid& document, const Guid& clip)
{
    return KeyOf(kind, document) + clip.AsString();
}

// The exclusion flag decides which class a document's proxy gets, so proxies made under the other
// setting must not be reused. If the flag was false on the last call and is true now, the cache is
// emptied once and later calls with true leave it alone.
boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> ScriptObjectCacheManager::GetDocumentCache()
{
    const bool ignoreExclusion = zvscripting::GetIgnoreDOMExcludeFlag();
    boost::intrusive_ptr<GuidCache> cache = GetCache<GuidCache>(KeyOf(kCacheKind_Document));
    const bool changed = proxiesIgnoreExclusion_ != ignoreExclusion;
    proxiesIgnoreExclusion_ = ignoreExclusion;
    // Not invalidated: a proxy still held (by an event on its way, say) stands for its document.
    if (changed)
        cache->RemoveAll(false);
    return cache;
}

boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> ScriptObjectCacheManager::GetAppCache()
{
    return GetCache<GuidCache>(KeyOf(kCacheKind_App));
}

// The cache holds the tracks of one document by track ID. OnAudioTrackRemoved and
// PurgeDocumentCache find it again under the same kind and document.
boost::intrusive_ptr<ScriptObjectCacheManager::AudioTrackCache>
ScriptObjectCacheManager::GetAudioTrackCache(const Guid& document)
{
    return CacheOfDocument<AudioTrackCache>(kCacheKind_AudioTrack, document);
}

boost::intrusive_ptr<ScriptObjectCacheManager::AudioClipCache>
ScriptObjectCacheManager::GetAudioClipCache(const Guid& document)
{
    return CacheOfDocument<AudioClipCache>(kCacheKind_AudioClip, document);
}

boost::intrusive_ptr<ScriptObjectCacheManager::EffectSlotCache>
ScriptObjectCacheManager::GetWaveDocumentEffectSlotCache(const Guid& document)
{
    return CacheOfDocument<EffectSlotCache>(kCacheKind_WaveDocumentEffectSlot, document);
}

// Slots are keyed by index within the cache, so each track needs a cache of its own: slot 0 of
// track 1 and slot 0 of track 2 are different objects.
boost::intrusive_ptr<ScriptObjectCacheManager::EffectSlotCache>
ScriptObjectCacheManager::GetTrackEffectSlotCache(const Guid& document, int track)
{
    return GetCache<EffectSlotCache>(KeyOf(kCacheKind_TrackEffectSlot, document, track));
}

// Found by document and clip without a track, so a clip's slot proxies are still found after it
// moves.
boost::intrusive_ptr<ScriptObjectCacheManager::EffectSlotCache>
ScriptObjectCacheManager::GetClipEffectSlotCache(const Guid& document, const Guid& clip)
{
    return GetCache<EffectSlotCache>(KeyOf(kCacheKind_ClipEffectSlot, document, clip));
}

boost::intrusive_ptr<ScriptObjectCacheManager::RackEffectCache>
ScriptObjectCacheManager::GetWaveDocumentRackEffectCache(const Guid& document)
{
    return CacheOfDocument<RackEffectCache>(kCacheKind_WaveDocumentRackEffect, document);
}

boost::intrusive_ptr<ScriptObjectCacheManager::RackEffectCache>
ScriptObjectCacheManager::GetTrackRackEffectCache(const Guid& document, int track)
{
    return GetCache<RackEffectCache>(KeyOf(kCacheKind_TrackRackEffect, document, track));
}

// Effects are keyed by Guid inside this cache; the clip's Guid in the registry key keeps one
// clip's effects apart from another's.
boost::intrusive_ptr<ScriptObjectCacheManager::RackEffectCache>
ScriptObjectCacheManager::GetClipRackEffectCache(const Guid& document, const Guid& clip)
{
    return GetCache<RackEffectCache>(KeyOf(kCacheKind_ClipRackEffect, document, clip));
}

// Only a multitrack session with a sequence gets connections. For other documents this returns
// without recording the id.
void ScriptObjectCacheManager::ConnectDocument(const boost::intrusive_ptr<app::Document>& document)
{
    if (!document)
        return;
    // A copy, because the handlers below capture it and outlive this call. They hold the id and
    // not the document, so a connection does not keep the document alive.
    const Guid id = document->GetUniqueDocID();
    // A second connection would run every handler twice: the first set stays.
    if (modelConnections_.count(id) != 0)
        return;
    // The session is looked up through the document manager, so a document it does not know by
    // this id gets no connections.
    const auto session =
        boost::dynamic_pointer_cast<app::MultitrackDocument>(app::DocumentManager::Get().FindDocumentFromUniqueID(id));
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session ? session->GetMultitrackSequence() : nullptr;
    if (!sequence)
        return;
    std::vector<boost::signals2::connection> connections;
    connections.push_back(sequence->GetClipRemovedSignal().connect(
        [this, id](boost::intrusive_ptr<hbe::Clip> clip) { OnClipRemoved(id, clip); }));
    connections.push_back(sequence->GetClipsMovedSignal().connect(
        [this, id](const hbe::MultitrackSequence::ClipMoveList& moves) { OnClipMoved(id, moves); }));
    connections.push_back(sequence->GetAudioTrackRemovedSignal().connect(
        [this, id](boost::intrusive_ptr<hbe::AudioTrack> track) { OnAudioTrackRemoved(id, track); }));
    // Stored so that DisconnectDocument or the destructor can cut them; a handler left connected
    // would call into a destroyed manager.
    modelConnections_.emplace(id, std::move(connections));
}

// The caller must pass a document that is not null; OnDocumentsRemoved filters those out.
void ScriptObjectCacheManager::DisconnectDocument(const boost::intrusive_ptr<app::Document>& document)
{
    const auto found = modelConnections_.find(document->GetUniqueDocID());
    // A document without a session has no entry here, but its proxy still has to be purged below,
    // so a missing entry is not an early return.
    if (found != modelConnections_.end()) {
        for (boost::signals2::connection& connection : found->second)
            connection.disconnect();
        modelConnections_.erase(found);
    }
    PurgeDocumentCache(document);
}

void ScriptObjectCacheManager::OnDocumentsAdded(const std::vector<boost::intrusive_ptr<app::Document>>& documents)
{
    for (const boost::intrusive_ptr<app::Document>& document : documents)
        ConnectDocument(document);
}

// Uses FindCache, which may give null: if no script has asked for this document's tracks there is
// nothing to remove. The true asks for the removed proxy to be invalidated, since its track is
// gone.
void ScriptObjectCacheManager::OnAudioTrackRemoved(const Guid& document, const boost::intrusive_ptr<hbe::AudioTrack>& track)
{
    if (!track)
        return;
    if (const auto cache = FindCache<AudioTrackCache>(KeyOf(kCacheKind_AudioTrack, document)))
        cache->RemoveObject(track->GetID(), true);
}

// The proxy is removed by the clip's identifier, the key GetCreateCachedAudioClip stored it under.
void ScriptObjectCacheManager::OnClipRemoved(const Guid& document, const boost::intrusive_ptr<hbe::Clip>& clip)
{
    if (const auto cache = FindCache<AudioClipCache>(KeyOf(kCacheKind_AudioClip, document)))
        cache->RemoveObject(utility::GetAudioClipID(clip), true);
}

// A moved clip keeps its Guid and so its place in the cache; what goes stale is the track ID
// inside the proxy. Updating it in place lets a script go on using the object it already holds.
void ScriptObjectCacheManager::OnClipMoved(const Guid& document,
                                           const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves)
{
    const auto cache = FindCache<AudioClipCache>(KeyOf(kCacheKind_AudioClip, document));
    if (!cache)
        return;
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : moves) {
        if (!move)
            continue;
        // The first track present wins: newTrack, then previousDestinationTrack, then oldTrack.
        // With newTrack null, no previous destination and oldTrack 3, the ID is 3; with none of
        // them it is -1.
        const hbe::Track* track = move->newTrack ? move->newTrack.get()
                                  : move->previousDestinationTrack ? move->previousDestinationTrack.get()
                                                                   : move->oldTrack.get();
        const int trackID = track ? track->GetID() : -1;
        const ScriptObjectPtr object = cache->GetObject(utility::GetAudioClipID(move->clip));
        // A clip without a cached proxy fails the cast and is skipped, as is a proxy that already
        // names the right track.
        if (auto* proxy = dynamic_cast<AudioClipProxy*>(object.get()); proxy && proxy->GetTrackID() != trackID)
            proxy->UpdateTrackID(trackID);
    }
}

void ScriptObjectCacheManager::OnDocumentsRemoved(const std::vector<boost::intrusive_ptr<app::Document>>& documents)
{
    for (const boost::intrusive_ptr<app::Document>& document : documents)
        if (document)
            DisconnectDocument(document);
}

// The clip and track caches belong to this document, so they are emptied whole. The document cache
// is shared between documents, so just this one's entry is removed.
void ScriptObjectCacheManager::PurgeDocumentCache(const boost::intrusive_ptr<app::Document>& document)
{
    const Guid& id = document->GetUniqueDocID();
    if (const auto clips = FindCache<AudioClipCache>(KeyOf(kCacheKind_AudioClip, id)))
        clips->RemoveAll(true);
    if (const auto tracks = FindCache<AudioTrackCache>(KeyOf(kCacheKind_AudioTrack, id)))
        tracks->RemoveAll(true);
    if (const auto proxies = FindCache<GuidCache>(KeyOf(kCacheKind_Document)))
        proxies->RemoveObject(id, true);
}

// The free accessors let callers do without the manager class. Each goes through GetInstance and
// so throws kScriptException_NotAvailable before Initialize and after Terminate.
boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> GetDocumentCache()
{
    return ScriptObjectCacheManager::GetInstance().GetDocumentCache();
}

boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> GetAppCache()
{
    return ScriptObjectCacheManager::GetInstance().GetAppCache();
}

using Manager = ScriptObjectCacheManager;
using Guid = zvcore::utility::Guid;

boost::intrusive_ptr<Manager::AudioTrackCache> GetAudioTrackCache(const Guid& document)
{
    return Manager::GetInstance().GetAudioTrackCache(document);
}

boost::intrusive_ptr<Manager::AudioClipCache> GetAudioClipCache(const Guid& document)
{
    return Manager::GetInstance().GetAudioClipCache(document);
}

boost::intrusive_ptr<Manager::EffectSlotCache> GetWaveDocumentEffectSlotCache(const Guid& document)
{
    return Manager::GetInstance().GetWaveDocumentEffectSlotCache(document);
}

boost::intrusive_ptr<Manager::EffectSlotCache> GetTrackEffectSlotCache(const Guid& document, int track)
{
    return Manager::GetInstance().GetTrackEffectSlotCache(document, track);
}

boost::intrusive_ptr<Manager::EffectSlotCache> GetClipEffectSlotCache(const Guid& document, const Guid& clip)
{
    return Manager::GetInstance().GetClipEffectSlotCache(document, clip);
}

boost::intrusive_ptr<Manager::RackEffectCache> GetWaveDocumentRackEffectCache(const Guid& document)
{
    return Manager::GetInstance().GetWaveDocumentRackEffectCache(document);
}

boost::intrusive_ptr<Manager::RackEffectCache> GetTrackRackEffectCache(const Guid& document, int track)
{
    return Manager::GetInstance().GetTrackRackEffectCache(document, track);
}

boost::intrusive_ptr<Manager::RackEffectCache> GetClipRackEffectCache(const Guid& document, const Guid& clip)
{
    return Manager::GetInstance().GetClipRackEffectCache(document, clip);
}

namespace {

/// The creator that hands the new proxy, when it is a T, to `initialize`.
template <class T, class K, class Initialize>
boost::function<void(const K&, ScriptObjectPtr&)> InitializeAs(Initialize initialize)
{
    return [initialize](const K& key, ScriptObjectPtr& object) {
        if (T* proxy = dynamic_cast<T*>(object.get()))
            initialize(*proxy, key);
    };
}

} // namespace

// The creator sets up a proxy when the cache has to make one; for a track already cached the
// existing object comes back. The result is a reference, so a caller that keeps the object should
// copy it into its own ScriptObjectPtr.
const ScriptObjectPtr& GetCreateCachedAudioTrack(const Guid& document, int track)
{
    return GetAudioTrackCache(document)->GetCreateObject(
        track, InitializeAs<AudioTrackProxy, int>([document](AudioTrackProxy& proxy, int id) {
            proxy.Initialize(document, id);
        }));
}

// The clip's Guid alone is the key; track is used just to initialize a new proxy. Asking for a
// cached clip with a different track returns the same proxy, whose track ID is kept current by
// OnClipMoved.
const ScriptObjectPtr& GetCreateCachedAudioClip(const Guid& document, int track, const Guid& clip)
{
    return GetAudioClipCache(document)->GetCreateObject(
        clip, InitializeAs<AudioClipProxy, Guid>([document, track](AudioClipProxy& proxy, const Guid& id) {
            proxy.Initialize(document, track, id);
        }));
}

const ScriptObjectPtr& GetCreateCachedWaveDocumentEffectSlot(const Guid& document, int slot)
{
    return GetWaveDocumentEffectSlotCache(document)->GetCreateObject(
        slot, InitializeAs<EffectRackSlotProxy, int>([document](EffectRackSlotProxy& proxy, int index) {
            proxy.Initialize(document, index);
        }));
}

const ScriptObjectPtr& GetCreateCachedTrackEffectSlot(const Guid& document, int track, int slot)
{
    return GetTrackEffectSlotCache(document, track)
        ->GetCreateObject(slot, InitializeAs<EffectRackSlotProxy, int>([document, track](EffectRackSlotProxy& proxy,
                                                                                        int index) {
                              proxy.Initialize(document, track, index);
                          }));
}

// As with clip proxies, the track goes into a new proxy but not into the choice of cache.
const ScriptObjectPtr& GetCreateCachedClipEffectSlot(const Guid& document, int track, const Guid& clip, int slot)
{
    return GetClipEffectSlotCache(document, clip)
        ->GetCreateObject(slot, InitializeAs<EffectRackSlotProxy, int>(
                                    [document, track, clip](EffectRackSlotProxy& proxy, int index) {
                                        proxy.Initialize(document, track, clip, index);
                                    }));
}

const ScriptObjectPtr& GetCreateCachedWaveDocumentRackEffect(const Guid& document, const Guid& effect)
{
    return GetWaveDocumentRackEffectCache(document)->GetCreateObject(
        effect, InitializeAs<EffectProxy, Guid>([document](EffectProxy& proxy, const Guid& id) {
            proxy.Initialize(document, id);
        }));
}

const ScriptObjectPtr& GetCreateCachedTrackRackEffect(const Guid& document, int track, const Guid& effect)
{
    return GetTrackRackEffectCache(document, track)
        ->GetCreateObject(effect, InitializeAs<EffectProxy, Guid>([document, track](EffectProxy& proxy, const Guid& id) {
                              proxy.Initialize(document, track, id);
                          }));
}

// The track passed here matters when the proxy is first made; the cache is selected by document
// and clip, and the entry by effect.
const ScriptObjectPtr& GetCreateCachedClipRackEffect(const Guid& document, int track, const Guid& clip,
                                                     const Guid& effect)
{
    return GetClipRackEffectCache(document, clip)
        ->GetCreateObject(effect, InitializeAs<EffectProxy, Guid>(
                                      [document, track, clip](EffectProxy& proxy, const Guid& id) {
                                          proxy.Initialize(document, track, clip, id);
                                      }));
}

// The test for track -1 comes first, so the clip is ignored for a wave document. This is the
// convention GetEffectRack follows when it picks the rack itself.
boost::intrusive_ptr<Manager::RackEffectCache> GetRackEffectCache(const Guid& document, int track, const Guid& clip)
{
    if (track == -1)
        return GetWaveDocumentRackEffectCache(document);
    return clip.IsNil() ? GetTrackRackEffectCache(document, track) : GetClipRackEffectCache(document, clip);
}

// Must branch exactly as GetRackEffectCache does; otherwise an effect created here would sit in a
// different cache from the one that function returns for the same arguments.
const ScriptObjectPtr& GetCreateCachedRackEffect(const Guid& document, int track, const Guid& clip, const Guid& effect)
{
    if (track == -1)
        return GetCreateCachedWaveDocumentRackEffect(document, effect);
    return clip.IsNil() ? GetCreateCachedTrackRackEffect(document, track, effect)
                        : GetCreateCachedClipRackEffect(document, track, clip, effect);
}

} // namespace hsc::dom
