/*
 * Gives scripts a Transport object that reports on and drives the application's one transport,
 * which the commands and queries fetch afresh on each call. A change of player reconnects the
 * object to that player's started and stopped signals, and these are queued as script events. A
 * successful play or record also places a pending-work hold on the cached object, not necessarily
 * the one the script called. Transport signals then lead back to a check that drops the hold once
 * the player has stopped.
 */
#include "Scripting/Transport/TransportObject.h"

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Transport/Transport.h"
#include "zvplayer/PlayerSignals.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/events/ScriptEvents.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::TransportObject);

namespace hsc::dom {

// One key for the whole process: SetFactoryObject enters the object under it and GetCachedObject
// looks it up by it.
const zvcore::utility::Guid TransportObject::sTransportObjectCacheKey = zvcore::utility::Guid::Create();

namespace {

app::Transport& TheTransport() { return app::Transport::Get(); }

/// Whether the active document, when there is one, is one the transport can play.
bool NoActiveDocumentOrPlayable()
{
    const boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().GetActiveDocument();
    return !document || document->IsPlayable();
}

} // namespace

TransportObject::TransportObject() : zvscripting::ScriptObject(GetClassname())
{
    // Without this flag the object never listens for players, so it queues no PlayerEvent; its
    // methods and properties work all the same.
    if (!zvscripting::GetIgnoreDOMExcludeFlag())
        return;
    playerChanged_ = TheTransport().ConnectPlayerChanged(
        [this](boost::intrusive_ptr<zvplayer::Player> player, bool) { OnPlayerChanged(std::move(player)); });
}

TransportObject::~TransportObject()
{
    // These slots capture this without holding a reference, so they must be cut before the object
    // is gone.
    playbackStopped_.disconnect();
    playbackStarted_.disconnect();
    playerChanged_.disconnect();
}

const char* TransportObject::GetClassname() { return "Transport"; }

const char* TransportObject::GetDescription()
{
    return "The Transport object provides access to the Halvern transport layer.";
}

void TransportObject::DefineObject()
{
    using namespace zvscripting;
    using T = TransportObject;
    constexpr unsigned int kWords = kAccess_MainThreadChange;
    definition::Items<T> items;
    items.Property("isPlayEnabled", &T::IsPlayEnabled, kWords, "true if playing is enabled");
    items.Property("isPlaying", &T::IsPlaying, kWords, "true if currently playing audio");
    items.Method("play", &T::Play, kWords, "start/continue playing current audio");
    items.Method("stop", &T::Stop, kWords, "stop playing or recording audio");
    items.Method("pause", &T::Pause, kWords, "pause/unpause playing or recording audio");
    items.Property("isPaused", &T::IsPaused, kWords, "true if playback or recording is paused");
    items.Property("loop", PropertyType<bool>(), ParameterType<bool>(""), &T::GetLoopProperty, &T::SetLoopProperty,
                   kWords, "enable/disable looping");
    items.Property("isRecordEnabled", &T::IsRecordEnabled, kWords, "true if recording is enabled");
    items.Property("isRecording", &T::IsRecording, kWords, "true if currently recording audio");
    items.Method("record", &T::Record, kWords, "start/continue recording audio");
    // `new Transport()`: a new object; on the main thread, where its connections are made.
    items.Constructor("Transport", kWords, "Construct a new Transport object");
    items.AddObjectFlag(kObjectFlag_EventTarget);
}

// Looks in the cache, brings scripting up, looks again and only then creates an object. A
// ScriptException from GetAppCache passes to the caller.
zvscripting::ScriptObjectPtr TransportObject::GetCachedObject()
{
    const boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> cache = GetAppCache();
    if (zvscripting::ScriptObjectPtr cached = cache->GetObject(sTransportObjectCacheKey))
        return cached;
    // Asked before any run: the classes come up now, so the cached object is the factory
    // instance (the global "Transport"), as when they came up at start-up.
    zvscripting::EnsureScriptingInitialized();
    // Initialisation may have run SetFactoryObject, which fills this key; without the second look
    // another object would be made beside the factory instance.
    if (zvscripting::ScriptObjectPtr cached = cache->GetObject(sTransportObjectCacheKey))
        return cached;
    cache->AddObject(sTransportObjectCacheKey, zvscripting::factory::CreateObject<TransportObject>());
    // An object entered meanwhile stays: hand out what the cache holds.
    return cache->GetObject(sTransportObjectCacheKey);
}

void TransportObject::SetFactoryObject()
{
    zvscripting::ScriptObject::SetFactoryObject();
    try {
        GetAppCache()->AddObject(sTransportObjectCacheKey, this);
    } catch (const zvscripting::ScriptException&) {
        // No caches (the library brought up on its own): GetCachedObject makes one when asked.
    }
}

bool TransportObject::IsPlayEnabled() const
{
    app::Transport& transport = TheTransport();
    if (!transport.CanPlay())
        return false;
    const boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().GetActiveDocument();
    // The state flag counts only for a playable active document. With no document, or one that
    // cannot be played, CanPlay alone decides and the answer is true.
    if (document && document->IsPlayable())
        return transport.GetState().HasAny(app::Transport::kTransportState_PlayEnabled);
    return true;
}

bool TransportObject::IsPlaying() const { return TheTransport().IsPlaying(); }

bool TransportObject::Play()
{
    app::Transport& transport = TheTransport();
    if (!IsPlayEnabled() || transport.IsPlaying() || transport.IsRecording())
        return false;
    const bool played = transport.Play();
    // The hold is taken only for a start that succeeded; a refused call returns before it and
    // leaves an earlier hold alone.
    if (played)
        HoldRunWhileTransportRuns();
    return played;
}

bool TransportObject::Stop()
{
    app::Transport& transport = TheTransport();
    // Paused is tested too, so a paused transport can be stopped whatever the other two report.
    // With nothing to stop the result is false.
    if (!transport.IsPlaying() && !transport.IsRecording() && !transport.IsPaused())
        return false;
    return transport.Stop();
}

bool TransportObject::Pause()
{
    app::Transport& transport = TheTransport();
    // Testing for paused first makes the method a toggle: one call pauses a running transport, the
    // next resumes it.
    if (transport.IsPaused())
        return transport.Unpause();
    if (transport.IsPlaying() || transport.IsRecording())
        return transport.Pause();
    return false;
}

bool TransportObject::IsPaused() const { return TheTransport().IsPaused(); }

bool TransportObject::GetLoopProperty() const
{
    return TheTransport().GetState().HasAny(app::Transport::kTransportState_Looping);
}

bool TransportObject::SetLoopProperty(bool loop)
{
    // The setter goes through the player, while the getter reads the transport's state word.
    // Without a player nothing is changed and the result is false.
    const boost::intrusive_ptr<zvplayer::Player> player = TheTransport().GetPlayer();
    if (!player)
        return false;
    if (player->IsLooping() != loop)
        player->SetLooping(loop);
    return true;
}

bool TransportObject::IsRecordEnabled() const
{
    app::Transport& transport = TheTransport();
    // CanRecord needs somewhere to put its reason, but a script gets only the true or false.
    int32_t reason = 0;
    if (!transport.CanRecord(reason))
        return false;
    // Unlike in IsPlayEnabled, the flag is also read when there is no active document; only an
    // active document that cannot be played skips it.
    if (NoActiveDocumentOrPlayable())
        return transport.GetState().HasAny(app::Transport::kTransportState_RecordEnabled);
    return true;
}

bool TransportObject::IsRecording() const { return TheTransport().IsRecording(); }

bool TransportObject::Record()
{
    app::Transport& transport = TheTransport();
    if (transport.IsPlaying() || transport.IsRecording() || !IsRecordEnabled())
        return false;
    const bool recorded = transport.Record();
    if (recorded)
        HoldRunWhileTransportRuns();
    return recorded;
}

void TransportObject::OnPlayerChanged(boost::intrusive_ptr<zvplayer::Player> player)
{
    if (!player)
        return;
    // The former player's slot goes before the new one is connected, so events come from the
    // current player only.
    playbackStopped_.disconnect();
    playbackStopped_ = player->GetStoppedSignal().connect([this](boost::intrusive_ptr<zvplayer::Player>) {
        OnPlaybackStopped();
    });
    playbackStarted_.disconnect();
    playbackStarted_ = player->GetStartedSignal().connect([this](boost::intrusive_ptr<zvplayer::Player>) {
        OnPlaybackStarted();
    });
}

// Start and stop share the name "PlayerEvent"; a listener tells them apart by "PLAY" or "STOP".
void TransportObject::OnPlaybackStarted() { zvscripting::events::QueueEvent(this, "PlayerEvent", "PLAY"); }

void TransportObject::OnPlaybackStopped() { zvscripting::events::QueueEvent(this, "PlayerEvent", "STOP"); }

// Puts the hold on the cached object, so it does not depend on the lifetime of a Transport the
// script constructed itself.
void TransportObject::HoldRunWhileTransportRuns()
{
    boost::intrusive_ptr<TransportObject> holder;
    try {
        // The holder takes its own reference before the temporary pointer is released. An object
        // of another type casts to null and no hold is taken.
        holder = dynamic_cast<TransportObject*>(GetCachedObject().get());
    } catch (const zvscripting::ScriptException&) {
        // The transport is already running here, so Play or Record still reports success, only
        // without a hold.
        return;
    }
    if (holder)
        holder->HoldRun();
}

void TransportObject::HoldRun()
{
    app::Transport& transport = TheTransport();
    // The two connections are made once and serve later runs too; connecting on each start would
    // pile up slots.
    if (!holdStateChanged_.connected()) {
        holdStateChanged_ =
            transport.ConnectTransportStateChanged([this](app::Transport::StateWord, app::Transport::StateWord) {
                ReleaseRunIfStopped();
            });
        holdStopped_ = transport.ConnectTransportStopped([this] { ReleaseRunIfStopped(); });
    }
    // The new token is obtained before the assignment drops an older one, so the holds overlap
    // without a gap. The slots are already connected, so a stop signalled from here on is noticed.
    runHold_ = zvscripting::threads::BeginPendingWork();
    // A start the player refused at once leaves nothing to wait for.
    ReleaseRunIfStopped();
}

void TransportObject::ReleaseRunIfStopped()
{
    // A token points at nothing: its deleter is the hold, so no test of the pointer here.
    const boost::intrusive_ptr<zvplayer::Player> player = TheTransport().GetPlayer();
    // Having no player counts as stopped, or the hold could outlast the playback it waits for.
    // Both signals may lead here for one stop; resetting an empty hold does nothing.
    if (!player || player->IsStopped())
        runHold_.reset();
}

} // namespace hsc::dom
