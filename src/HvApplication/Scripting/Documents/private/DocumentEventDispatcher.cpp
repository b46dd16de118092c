/*
 * Turns signals of the document manager, the documents and their multitrack sequences into queued
 * script events. The constructor follows the manager and the documents already open; a document
 * added later gets its slots from ConnectDocument and loses them when it is removed. A slot copies
 * identifiers, names and paths, then queues them with one function that fills the event and one
 * that finds its target, both run at delivery and neither holding a model object. Document and
 * track events are queued singly, clip events in a batch. The single instance is made and dropped
 * on the main thread.
 */
#include "Scripting/Documents/DocumentEventDispatcher.h"

#include <memory>
#include <mutex>

#include <boost/bind/bind.hpp>

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Document/DocumentSignals.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Clips/AudioClipEvent.h"
#include "Scripting/Documents/DocumentEvent.h"
#include "Scripting/Multitrack/AudioTrackEvent.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/BusTrack.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/scripting/HvScriptObject.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvcore/threads/Threads.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/events/ScriptEvents.h"

namespace hsc::dom {

using zvcore::UTF16String;
using zvscripting::ScriptEventObject;
using zvscripting::ScriptObjectPtr;
using EventPtr = boost::intrusive_ptr<ScriptEventObject>;
using Guid = zvcore::utility::Guid;

namespace {

// Guards gInstance and gShutDown. It is not recursive, so GetInstance, GetCurrent and Shutdown
// must not be called while it is held.
std::mutex gInstanceMutex;
boost::intrusive_ptr<DocumentEventDispatcher> gInstance;
// Set by Shutdown and cleared by Start. While it is true GetInstance makes nothing, so an event
// object built during the shutdown cannot bring the dispatcher back.
bool gShutDown = false;

// The set-up functions and target getters queued with each event: they hold copies only, and run
// on the scripting thread when the event is delivered.

void InitDocumentEvent(const Guid& document, const UTF16String& path, const EventPtr& event)
{
    // The cast gives null for an empty handle or an event of another class, which is then left as
    // it is.
    if (auto* e = dynamic_cast<DocumentEvent*>(event.get())) {
        e->SetUID(document);
        e->SetFilePath(path);
    }
}

void InitAudioTrackEvent(const Guid& document, const UTF16String& path, int trackID, const UTF16String& trackName,
                         const EventPtr& event)
{
    if (auto* e = dynamic_cast<AudioTrackEvent*>(event.get())) {
        e->SetUID(document);
        e->SetFilePath(path);
        e->SetTrackID(trackID);
        e->SetTrackname(trackName);
    }
}

/// What one clip event carries, copied into the notification's batch when the model tells it; the
/// path and the track's name are texts the batch keeps, shared by its events.
struct ClipEventRecord {
    Guid document;
    /// The clip's identifier (GetAudioClipID), the clip cache's key.
    Guid clip;
    // Both texts belong to the batch and not to the record, so copying a record copies two
    // pointers, which are good only as long as the batch keeps its texts.
    const UTF16String* path = nullptr;
    const UTF16String* trackName = nullptr;
    // -1 means no track; GetTrackTarget answers any negative number with no target.
    int trackID = -1;
};

// Reads through both text pointers without a test, so they must be set. ClipEventTexts provides
// them, with an empty text when there is no track.
void FillAudioClipEvent(const ClipEventRecord& record, const EventPtr& event)
{
    if (auto* e = dynamic_cast<AudioClipEvent*>(event.get())) {
        e->SetDocumentUID(record.document);
        e->SetFilePath(*record.path);
        e->SetTrackID(record.trackID);
        e->SetTrackname(*record.trackName);
        e->SetUID(record.clip);
    }
}

ScriptObjectPtr GetApplicationTarget() { return HvScriptObject::GetAppObj(); }

ScriptObjectPtr GetDocumentTarget(const Guid& document)
{
    // A proxy already in the cache is returned without going to the main thread, so repeated
    // events for one document do not each wait for it.
    const boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> cache = GetDocumentCache();
    if (cache->IsCached(document))
        return cache->GetObject(document);
    // A document's proxy is made and connected on the main thread; one the main thread does not
    // make in time has no target, and the event is dropped.
    try {
        return CallScriptObjectFunctionOnUIThread(
            [document] {
                // The lookup is made inside the call, on the main thread, so it sees the manager's
                // list as it is at delivery and not as it was when the event was queued. The
                // identifier is captured by copy and does not depend on this frame.
                return utility::GetCreateCachedDocumentProxy(
                    app::DocumentManager::Get().FindDocumentFromUniqueID(document));
            },
            kUIThreadTimeout);
    } catch (const zvscripting::ScriptException&) {
        return nullptr;
    }
}

ScriptObjectPtr GetTrackTarget(const Guid& document, int trackID)
{
    // An event that named no track has no track to be fired at.
    return trackID < 0 ? nullptr : GetCreateCachedAudioTrack(document, trackID);
}

ScriptObjectPtr GetClipEventTrackTarget(const ClipEventRecord& record)
{
    return GetTrackTarget(record.document, record.trackID);
}

ScriptObjectPtr GetClipEventClipTarget(const ClipEventRecord& record)
{
    return GetCreateCachedAudioClip(record.document, record.trackID, record.clip);
}

/// "Added" and "Removed" go to the track's object, "Moved" to the clip's.
const zvscripting::events::RecordEventKindOf<ClipEventRecord>& ClipEventKind(bool clipTarget)
{
    using zvscripting::events::MakeRecordEventKind;
    // Both kinds are built on the first call and last until the program ends, so the returned
    // reference can outlive the batch that asked for it.
    static const auto atTrack = MakeRecordEventKind<ClipEventRecord, &FillAudioClipEvent, &GetClipEventTrackTarget>(
        AudioClipEvent::GetClassname());
    static const auto atClip = MakeRecordEventKind<ClipEventRecord, &FillAudioClipEvent, &GetClipEventClipTarget>(
        AudioClipEvent::GetClassname());
    return clipTarget ? atClip : atTrack;
}

// Serves the sequence's slots, which know their document only by identifier. Document events take
// the path from the handle they are given instead.
UTF16String PathOf(const Guid& document)
{
    return utility::GetDocumentPath(app::DocumentManager::Get().FindDocumentFromUniqueID(document));
}

/// The texts of one notification's clip events, kept by its batch: the session's path, looked up
/// once, and each track's name, once per run of events on the track.
class ClipEventTexts {
public:
    // Keeps a reference to the batch, so it must be declared after the batch and not outlive it.
    ClipEventTexts(zvscripting::events::EventBatch& batch, const Guid& document) : batch_(batch), document_(document) {}

    const UTF16String* Path()
    {
        // Looked up at the first request only: a notification whose moves are all skipped makes no
        // lookup.
        if (!path_)
            path_ = batch_.KeepText(PathOf(document_));
        return path_;
    }
    const UTF16String* NameOf(const hbe::Track* track)
    {
        if (!track) {
            if (!empty_)
                empty_ = batch_.KeepText(UTF16String());
            return empty_;
        }
        // Only the last track is remembered. Moves on tracks A, A, B, A keep three names: the
        // second A reuses the first one's text, and the last A stores its name again. Comparing
        // addresses is enough because the caller holds the tracks for the whole notification.
        if (track != last_) {
            last_ = track;
            name_ = batch_.KeepText(track->GetName());
        }
        return name_;
    }

private:
    zvscripting::events::EventBatch& batch_;
    Guid document_;
    const UTF16String* path_ = nullptr;
    const UTF16String* empty_ = nullptr;
    const hbe::Track* last_ = nullptr;
    const UTF16String* name_ = nullptr;
};

} // namespace

// Makes the instance in two locked steps: the first tests whether one is wanted, the second stores
// it.
void DocumentEventDispatcher::GetInstance()
{
    // Event objects are also made on the scripting thread; the model is connected on the main
    // thread only.
    if (!zvcore::threads::CurrentThreadIsMainThread())
        return;
    std::unique_lock<std::mutex> lock(gInstanceMutex);
    if (gInstance || gShutDown)
        return;
    // Were the lock held through the construction, this thread would deadlock if connecting led
    // back to GetInstance or GetCurrent.
    lock.unlock();
    // Made outside the lock: connecting reaches the document manager.
    boost::intrusive_ptr<DocumentEventDispatcher> made(new DocumentEventDispatcher());
    // The test is repeated because the lock was open meanwhile: an instance stored in that time is
    // kept and the new one is released.
    lock.lock();
    if (!gInstance)
        gInstance = made;
}

// Lifts an earlier Shutdown and makes the dispatcher at once, without waiting for a first event
// object.
void DocumentEventDispatcher::Start()
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    {
        // The lock ends with this block because GetInstance takes the same mutex.
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        gShutDown = false;
    }
    GetInstance();
}

void DocumentEventDispatcher::Shutdown()
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    // Declared outside the locked block, so that if this is the last reference, the destructor and
    // its disconnecting run after the mutex is free.
    boost::intrusive_ptr<DocumentEventDispatcher> released;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        gShutDown = true;
        released.swap(gInstance);
    }
}

// Null until an instance is made and again after Shutdown. The returned handle keeps the
// dispatcher alive even if Shutdown drops the stored one.
boost::intrusive_ptr<DocumentEventDispatcher> DocumentEventDispatcher::GetCurrent()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    return gInstance;
}

DocumentEventDispatcher::DocumentEventDispatcher()
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    documentsAdded_ = manager.GetDocumentsAddedSignal().connect(
        [this](const std::vector<DocumentPtr>& documents) { OnDocumentsAdded(documents); });
    documentsRemoved_ = manager.GetDocumentsRemovedSignal().connect(
        [this](const std::vector<DocumentPtr>& documents) { OnDocumentsRemoved(documents); });
    // The documents open already are followed as later ones are; their "New" was before any run.
    const std::vector<DocumentPtr> open(manager.DocumentBegin(), manager.DocumentEnd());
    // Walks a copy that holds the documents, so it stays whole should connecting change the
    // manager's own list.
    for (const DocumentPtr& document : open)
        ConnectDocument(document);
}

// The slots hold a bare `this`, so each connection is cut before the maps and the rest of the
// object go.
DocumentEventDispatcher::~DocumentEventDispatcher()
{
    for (ConnectionMap* map : Maps())
        for (auto& [document, connection] : *map)
            connection.disconnect();
}

// The one list of the per-document maps, walked by the destructor and DisconnectDocument. A new
// map has to be added here, or both would pass it over.
std::vector<DocumentEventDispatcher::ConnectionMap*> DocumentEventDispatcher::Maps()
{
    return {&selection_, &clipTrackAdded_, &busTrackAdded_, &trackRemoved_, &clipAdded_, &clipRemoved_, &clipsMoved_,
            &saved_};
}

DocumentEventDispatcher::Connections DocumentEventDispatcher::GetConnections(const Guid& document) const
{
    // An entry alone does not count, since DisconnectDocument can leave a disconnected one behind.
    // A waveform document reads true for at most saved and selection; the other six belong to a
    // multitrack sequence.
    const auto connected = [&document](const ConnectionMap& map) {
        const auto found = map.find(document);
        return found != map.end() && found->second.connected();
    };
    Connections c;
    c.saved = connected(saved_);
    c.selection = connected(selection_);
    c.clipTrackAdded = connected(clipTrackAdded_);
    c.busTrackAdded = connected(busTrackAdded_);
    c.trackRemoved = connected(trackRemoved_);
    c.clipAdded = connected(clipAdded_);
    c.clipRemoved = connected(clipRemoved_);
    c.clipsMoved = connected(clipsMoved_);
    return c;
}

// Connects two signals of any document and six more when it is a multitrack session with a
// sequence. False only for an empty handle. The slots capture the identifier and not the document,
// so a connection adds no reference to it.
bool DocumentEventDispatcher::ConnectDocument(const DocumentPtr& document)
{
    if (!document)
        return false;
    const Guid id = document->GetUniqueDocID();
    // Cuts what an earlier call connected, so a document reported twice does not send every event
    // twice. The entries stay because the assignments below refill them.
    DisconnectDocument(id, false);
    const auto session = boost::dynamic_pointer_cast<app::MultitrackDocument>(document);
    if (const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session ? session->GetMultitrackSequence() : nullptr) {
        clipTrackAdded_[id] = sequence->GetAudioClipTrackAddedSignal().connect(
            [this, id](boost::intrusive_ptr<hbe::AudioClipTrack> track) { OnAudioClipTrackAdded(id, track); });
        busTrackAdded_[id] = sequence->GetBusTrackAddedSignal().connect(
            [this, id](boost::intrusive_ptr<hbe::BusTrack> track) { OnBusTrackAdded(id, track); });
        trackRemoved_[id] = sequence->GetAudioTrackRemovedSignal().connect(
            [this, id](boost::intrusive_ptr<hbe::AudioTrack> track) { OnAudioTrackRemoved(id, track); });
        clipAdded_[id] = sequence->GetAudioSourceSequenceClipAddedSignal().connect(
            [this, id](boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip,
                       boost::intrusive_ptr<hbe::AudioClipTrack> track) { OnClipAdded(id, clip, track); });
        clipRemoved_[id] = sequence->GetAudioSourceSequenceClipRemovedSignal().connect(
            [this, id](boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip,
                       boost::intrusive_ptr<hbe::AudioClipTrack> track) { OnClipRemoved(id, clip, track); });
        clipsMoved_[id] = sequence->GetClipsMovedSignal().connect(
            [this, id](const hbe::MultitrackSequence::ClipMoveList& moves) { OnClipsMoved(id, moves); });
    }
    saved_[id] = document->ConnectDocumentSaved([this, id](const zvcore::filesupport::File&) { OnDocumentSaved(id); });
    selection_[id] = document->GetSelectionFinalizedSignal().connect([this, id] { OnSelectionFinalized(id); });
    return true;
}

// `erase` is for a document that is leaving: without it the map entries would pile up as documents
// are opened and closed. A map without an entry for the document is passed over.
void DocumentEventDispatcher::DisconnectDocument(const Guid& document, bool erase)
{
    for (ConnectionMap* map : Maps()) {
        const auto found = map->find(document);
        if (found == map->end())
            continue;
        found->second.disconnect();
        if (erase)
            map->erase(found);
    }
}

void DocumentEventDispatcher::OnDocumentsAdded(const std::vector<DocumentPtr>& documents)
{
    for (const DocumentPtr& document : documents) {
        if (!ConnectDocument(document))
            continue;
        // Identifier and path are copied into the bound function here; only the placeholder, the
        // event itself, is supplied at delivery.
        zvscripting::events::QueueEvent(
            DocumentEvent::GetClassname(), DocumentEvent::kEventType_New,
            boost::bind(&InitDocumentEvent, document->GetUniqueDocID(), utility::GetDocumentPath(document),
                        boost::placeholders::_1),
            &GetApplicationTarget);
    }
}

void DocumentEventDispatcher::OnDocumentsRemoved(const std::vector<DocumentPtr>& documents)
{
    for (const DocumentPtr& document : documents) {
        if (!document)
            continue;
        // Disconnecting comes before "Closed" is queued, so no later signal of this document can
        // put an event behind its closing one.
        DisconnectDocument(document->GetUniqueDocID(), true);
        // The application is the target, so delivery needs no lookup of a document that has left
        // the manager. Identifier and path are read from the handle while it is still in hand.
        FireDocumentEvent(DocumentEvent::kEventType_Closed, document, false);
    }
}

void DocumentEventDispatcher::OnDocumentSaved(const Guid& document)
{
    FireDocumentEvent(DocumentEvent::kEventType_Saved, app::DocumentManager::Get().FindDocumentFromUniqueID(document),
                      true);
}

void DocumentEventDispatcher::OnSelectionFinalized(const Guid& document)
{
    FireDocumentEvent(DocumentEvent::kEventType_TimeselectionChanged,
                      app::DocumentManager::Get().FindDocumentFromUniqueID(document), true);
}

void DocumentEventDispatcher::OnAudioClipTrackAdded(const Guid& document,
                                                    const boost::intrusive_ptr<hbe::AudioClipTrack>& track)
{
    FireTrackEvent(AudioTrackEvent::kEventType_Added, document, track);
}

// Clip tracks and bus tracks are announced by separate signals but give the same event type;
// removal has a single signal.
void DocumentEventDispatcher::OnBusTrackAdded(const Guid& document, const boost::intrusive_ptr<hbe::BusTrack>& track)
{
    FireTrackEvent(AudioTrackEvent::kEventType_Added, document, track);
}

void DocumentEventDispatcher::OnAudioTrackRemoved(const Guid& document, const boost::intrusive_ptr<hbe::AudioTrack>& track)
{
    FireTrackEvent(AudioTrackEvent::kEventType_Removed, document, track);
}

void DocumentEventDispatcher::OnClipAdded(const Guid& document,
                                          const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                          const boost::intrusive_ptr<hbe::AudioClipTrack>& track)
{
    // Built from the type's name on the first notification and reused by the later ones.
    static const zvscripting::events::EventType added(AudioClipEvent::kEventAdded);
    zvscripting::events::EventBatch batch(1);
    ClipEventTexts texts(batch, document);
    AddClipEvent(batch, added, document, texts.Path(), clip.get(), track.get(), texts.NameOf(track.get()), false);
    batch.Queue();
}

void DocumentEventDispatcher::OnClipRemoved(const Guid& document,
                                            const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                            const boost::intrusive_ptr<hbe::AudioClipTrack>& track)
{
    static const zvscripting::events::EventType removed(AudioClipEvent::kEventRemoved);
    zvscripting::events::EventBatch batch(1);
    ClipEventTexts texts(batch, document);
    // With the track as target, delivery does not have to find an object for a clip that has been
    // taken out.
    AddClipEvent(batch, removed, document, texts.Path(), clip.get(), track.get(), texts.NameOf(track.get()), false);
    batch.Queue();
}

void DocumentEventDispatcher::OnClipsMoved(const Guid& document, const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves)
{
    // One batch for the whole move, with one path and one name per track: a ripple moves
    // thousands of clips.
    static const zvscripting::events::EventType moved(AudioClipEvent::kEventMoved);
    // The number of moves is an upper bound: five moves of which two are skipped below queue three
    // events.
    zvscripting::events::EventBatch batch(moves.size());
    ClipEventTexts texts(batch, document);
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : moves) {
        // Skips an empty move, a move without a clip and a clip of another class, for which the
        // cast gives null.
        const auto* clip = move ? dynamic_cast<const hbe::AudioSourceSequenceClip*>(move->clip.get()) : nullptr;
        if (!clip)
            continue;
        // The event names the track the clip ended on. A move without a new track falls back to
        // the old one; with neither, the number is -1 and the name empty.
        const hbe::Track* track = move->newTrack ? move->newTrack.get() : move->oldTrack.get();
        AddClipEvent(batch, moved, document, texts.Path(), clip, track, texts.NameOf(track), true);
    }
    batch.Queue();
}

// `documentTarget` chooses where the event is fired: true at the document's object, which is found
// at delivery, false at the application's.
void DocumentEventDispatcher::FireDocumentEvent(const std::string& eventType, const DocumentPtr& document,
                                                bool documentTarget)
{
    // The callers' lookup can come back empty; the event then carries a default identifier.
    const Guid id = document ? document->GetUniqueDocID() : Guid();
    zvscripting::events::TargetGetter target = &GetApplicationTarget;
    if (documentTarget)
        target = boost::bind(&GetDocumentTarget, id);
    zvscripting::events::QueueEvent(
        DocumentEvent::GetClassname(), eventType,
        boost::bind(&InitDocumentEvent, id, utility::GetDocumentPath(document), boost::placeholders::_1), target);
}

void DocumentEventDispatcher::FireTrackEvent(const std::string& eventType, const Guid& document,
                                             const boost::intrusive_ptr<hbe::Track>& track)
{
    // Number and name are read now, because a removed track may be gone by the time the event is
    // delivered.
    const int trackID = track ? track->GetID() : -1;
    const UTF16String name = track ? track->GetName() : UTF16String();
    // Both added and removed tracks are told at the document's object, unlike clip events, which
    // go to the track or the clip.
    zvscripting::events::QueueEvent(
        AudioTrackEvent::GetClassname(), eventType,
        boost::bind(&InitAudioTrackEvent, document, PathOf(document), trackID, name, boost::placeholders::_1),
        boost::bind(&GetDocumentTarget, document));
}

// Adds one record; nothing is queued until the caller calls Queue on the batch. `path` and
// `trackName` must be texts kept by this same batch, since the record stores the bare pointers and
// the event is filled from them later.
void DocumentEventDispatcher::AddClipEvent(zvscripting::events::EventBatch& batch,
                                           const zvscripting::events::EventType& eventType, const Guid& document,
                                           const UTF16String* path, const hbe::AudioSourceSequenceClip* clip,
                                           const hbe::Track* track, const UTF16String* trackName, bool clipTarget)
{
    ClipEventRecord record;
    record.document = document;
    // A null clip gives a default identifier, as a null track gives the number -1 below.
    record.clip = clip ? clip->GetUID() : Guid();
    record.path = path;
    record.trackName = trackName;
    record.trackID = track ? track->GetID() : -1;
    batch.Add(ClipEventKind(clipTarget), eventType, record);
}

} // namespace hsc::dom
