/*
 * Stands for one track of a multitrack document in scripts, identified by document ID and track
 * ID. Initialize has to run first: it stores both IDs and builds the clip collections, the effect
 * rack and the gain and pan components from them. Accessors such as GetMute and SetHeight find the
 * track anew through GetAudioTrack, which invalidates the proxy once the track is gone; getters
 * then give a neutral value and setters false. Mute, solo, height and similar settings go straight
 * to the track and mark the document changed, while a new name goes through the undoer.
 */
#include "Scripting/Multitrack/AudioTrackProxy.h"

#include <utility>

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Clips/AudioClipCollection.h"
#include "Scripting/Clips/AudioClipSelectionCollection.h"
#include "Scripting/Effects/EffectProxy.h"
#include "Scripting/Effects/EffectRackCollection.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "SessionRecords/TrackRecords.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrack.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/scripting/AudioFormatObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"
#include "zvundo/Action.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioTrackProxy);

namespace hsc::dom {

AudioTrackProxy::AudioTrackProxy() : HvScriptObject(GetClassname()) {}

AudioTrackProxy::AudioTrackProxy(const AudioTrackProxy& other) = default;

// The base is copied, since a named parameter is an lvalue even when declared as an rvalue
// reference. The IDs are copied as well, so the source still names the same track, but its child
// objects are handed over.
AudioTrackProxy::AudioTrackProxy(AudioTrackProxy&& other) noexcept
    : HvScriptObject(other),
      documentID_(other.documentID_),
      trackID_(other.trackID_),
      clipCollection_(std::move(other.clipCollection_)),
      clipSelection_(std::move(other.clipSelection_)),
      effectRack_(std::move(other.effectRack_)),
      panComponent_(std::move(other.panComponent_)),
      gainComponent_(std::move(other.gainComponent_))
{
}

// The explicit resets fix the order of release whatever order the members are declared in: the
// gain and pan components go before the rack, and the clip collections last.
AudioTrackProxy::~AudioTrackProxy()
{
    gainComponent_.reset();
    panComponent_.reset();
    effectRack_.reset();
    clipSelection_.reset();
    clipCollection_.reset();
}

const char* AudioTrackProxy::GetClassname() { return "AudioTrack"; }

const char* AudioTrackProxy::GetDescription() { return "Represents a single audio track of a multitrack document."; }

void AudioTrackProxy::DefineObject()
{
    using namespace zvscripting;
    using T = AudioTrackProxy;
    using Text = zvcore::UTF16String;
    definition::Items<T> items;
    const unsigned int change = kAccess_MainThreadChange;
    const unsigned int changeExcluded = kAccess_MainThreadChange | kItem_Excluded;
    const unsigned int script = kAccess_ScriptingThread;
    const unsigned int scriptExcluded = kAccess_ScriptingThread | kItem_Excluded;

    items.Ancestor(&T::GetAncestor);
    // The track's own settings are read where the script runs (the main thread is parked for it);
    // their changes go to the main thread.
    items.Property("name", PropertyType<Text>(), ParameterType<Text>(""), &T::GetName, &T::SetName, change,
                   "Get the name of this track.", nullptr)
        .ReadOnScriptingThread();
    items.Property("mute", PropertyType<bool>(), ParameterType<bool>(""), &T::GetMute, &T::SetMute, changeExcluded,
                   "True if this track is muted", nullptr)
        .ReadOnScriptingThread();
    items.Property("solo", PropertyType<bool>(), ParameterType<bool>(""), &T::GetSolo, &T::SetSolo, changeExcluded,
                   "True if this track is soloed", nullptr)
        .ReadOnScriptingThread();
    items.Property("collapsed", PropertyType<bool>(), ParameterType<bool>(""), &T::GetMinimize, &T::SetMinimize,
                   changeExcluded, "True if this track is collapsed on the UI", nullptr)
        .ReadOnScriptingThread();
    items.Property("height", PropertyType<int>(), ParameterType<int>(""), &T::GetHeight, &T::SetHeight, changeExcluded,
                   "Height of this track in pixels", nullptr)
        .ReadOnScriptingThread();
    items.Property("automationMode", PropertyType<int>(), ParameterType<int>(""), &T::GetAutomationMode,
                   &T::SetAutomationMode, changeExcluded,
                   "Automation mode which can be either of AUTOMATIONMODE_OFF, AUTOMATIONMODE_READ, "
                   "AUTOMATIONMODE_WRITE, AUTOMATIONMODE_LATCH or AUTOMATIONMODE_TOUCH",
                   nullptr)
        .ReadOnScriptingThread();
    items.Property("type", &T::GetType, script,
                   "Type of the track. The value is one of AUDIOTRACKTYPE_CLIP, AUDIOTRACKTYPE_BUS, "
                   "AUDIOTRACKTYPE_MASTER or AUDIOTRACKTYPE_UNKOWN",
                   nullptr);
    items.Property("id", &T::GetID, script, "Unique id of the track.", nullptr);
    // Writing can start on the scripting thread too, since SetOutputTrack switches to the UI
    // thread itself. Ownership goes to the script because GetOutputTrack makes a new proxy on each
    // read.
    items.Property("outputTrack", PropertyType_TransferOwnership<ScriptObjectPtr>(),
                   ParameterType<ScriptObjectPtr>(GetClassname(), ""), &T::GetOutputTrack, &T::SetOutputTrack,
                   scriptExcluded, "Output track of this track", nullptr);
    items
        .Method("isEqual", &T::IsEqualTrack, scriptExcluded,
                "Placeholder method until we get real comparators working. Use to compare if two track proxies "
                "represent the same track in Halvern",
                ParameterType<ScriptObjectPtr>(GetClassname(), "otherTrackObject"))
        .Remarks(nullptr);
    items.Property("audioClips", PropertyType<ScriptObjectPtr>(AudioClipProxyCollection::GetClassname()),
                   &T::GetAudioClipCollection, script, "Collection of all audio clips of this track.", "");
    items.Property("audioClipSelection", PropertyType<ScriptObjectPtr>(AudioClipSelectionCollection::GetClassname()),
                   &T::GetAudioClipSelection, script,
                   "Collection of all currently selected audio clips of this track.", "");
    items.Property("effectRack", PropertyType<ScriptObjectPtr>(EffectRackCollection::GetClassname()), &T::GetEffectRack,
                   scriptExcluded, "Track effect rack", nullptr);
    items.Property("gainComponent", PropertyType<ScriptObjectPtr>(EffectProxy::GetClassname()), &T::GetGainComponent,
                   scriptExcluded, "Intrinsic gain component of the track", nullptr);
    items.Property("panComponent", PropertyType<ScriptObjectPtr>(EffectProxy::GetClassname()), &T::GetPanComponent,
                   scriptExcluded, "Intrinsic pan component of the track", nullptr);
    // GetAudioFormat makes a new object for each read, so the script takes it over; the same holds
    // for the channel layout.
    items.Property("audioFormat", PropertyType_TransferOwnership<ScriptObjectPtr>(), &T::GetAudioFormat, script,
                   "The audio format of the track (sample rate, bit depth, channel layout)", "");
    items.Property("channelLayout",
                   PropertyType_TransferOwnership<ScriptObjectPtr>(
                       zvmediatypes::scripting::AudioChannelLayoutObject::GetClassname()),
                   &T::GetChannelLayout, scriptExcluded, "The channel layout of the track", nullptr);
    // These are the values GetType returns, so scripts can compare the type property with them.
    items.Constant("AUDIOTRACKTYPE_CLIP", int(kTrackType_Clip), 0, "Audio clip track type.", nullptr);
    items.Constant("AUDIOTRACKTYPE_BUS", int(kTrackType_Bus), 0, "Audio bus track type.", nullptr);
    items.Constant("AUDIOTRACKTYPE_MASTER", int(kTrackType_Master), 0, "Audio master track type.", nullptr);
    items.Constant("AUDIOTRACKTYPE_UNKOWN", int(kTrackType_Unknown), 0, "Unknown track type", nullptr);
    items.Constant("AUTOMATIONMODE_OFF", int(kAutomationMode_Off), kItem_Excluded, "Automation mode off", nullptr);
    items.Constant("AUTOMATIONMODE_READ", int(kAutomationMode_Read), kItem_Excluded, "Automation mode read", nullptr);
    items.Constant("AUTOMATIONMODE_WRITE", int(kAutomationMode_Write), kItem_Excluded, "Automation mode write", nullptr);
    items.Constant("AUTOMATIONMODE_LATCH", int(kAutomationMode_Latch), kItem_Excluded, "Automation mode latch", nullptr);
    items.Constant("AUTOMATIONMODE_TOUCH", int(kAutomationMode_Touch), kItem_Excluded, "Automation mode touch", nullptr);
}

// The IDs have to be stored before anything else, as the child objects and the track lookup below
// use them. The clip collections are made without checking that the track exists; the gain and pan
// components need both a rack and a live track.
void AudioTrackProxy::Initialize(zvcore::utility::Guid documentID, int trackID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    if (auto clips = zvscripting::factory::CreateObject<AudioClipProxyCollection>()) {
        clips->Initialize(documentID_, trackID_);
        clipCollection_ = clips;
    }
    if (auto selection = zvscripting::factory::CreateObject<AudioClipSelectionCollection>()) {
        selection->Initialize(documentID_, trackID_);
        clipSelection_ = selection;
    }
    const boost::intrusive_ptr<EffectRackCollection> rack = zvscripting::factory::CreateObject<EffectRackCollection>();
    // Without a rack the set-up ends here, so the gain and pan components stay unset and the track
    // is not looked up.
    if (!rack)
        return;
    rack->Initialize(documentID_, trackID_);
    effectRack_ = rack;
    // This also invalidates a proxy whose ID names no track, so such a proxy is marked from the
    // start.
    if (!GetAudioTrack(true))
        return;
    if (auto gain = zvscripting::factory::CreateObject<EffectProxy>()) {
        // Both effect proxies carry the same two IDs; the slot is what tells gain from pan.
        gain->Initialize(documentID_, trackID_, hbe::kComponentSlot_ClipGain);
        gainComponent_ = gain;
    }
    if (auto pan = zvscripting::factory::CreateObject<EffectProxy>()) {
        pan->Initialize(documentID_, trackID_, hbe::kComponentSlot_Pan);
        panComponent_ = pan;
    }
}

// Looks the track up by its IDs on each call instead of keeping a pointer, so a removed track is
// noticed at the next access. The result holds a reference that keeps the track alive while the
// caller works on it. With false, a failed lookup just gives null and leaves the proxy as it is.
boost::intrusive_ptr<hbe::AudioTrack> AudioTrackProxy::GetAudioTrack(bool invalidate)
{
    boost::intrusive_ptr<hbe::AudioTrack> track = MultitrackDocumentProxy::GetAudioTrack(documentID_, trackID_);
    if (!track && invalidate)
        Invalidate();
    return track;
}

// Compares the stored IDs without touching the model, so it neither needs a live track nor
// invalidates a proxy. IsEqualTrack compares the live tracks instead.
bool AudioTrackProxy::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* proxy = dynamic_cast<const AudioTrackProxy*>(other.get());
    return proxy && proxy->documentID_ == documentID_ && proxy->trackID_ == trackID_;
}

// Used by setters that change the track directly and post no undo action, so the document has to
// be told of the change. The document must be open, as the pointer is used at once; callers get
// here after finding the track in it.
void AudioTrackProxy::MarkChanged() const
{
    MultitrackDocumentProxy::GetMultitrackDocumentSharedPtr(documentID_)->SetDocumentExplicitlyDirty();
}

// A cached document proxy is returned on the calling thread; just a missing one costs a switch to
// the UI thread. An ID that matches no document there gives null.
zvscripting::ScriptObjectPtr AudioTrackProxy::GetAncestor()
{
    const boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> cache = GetDocumentCache();
    if (cache->IsCached(documentID_))
        return cache->GetObject(documentID_);
    // A document's proxy is made and connected on the main thread.
    const zvcore::utility::Guid documentID = documentID_;
    // The lambda takes a copy of the ID, so it does not depend on this proxy.
    return CallScriptObjectFunctionOnUIThread(
        [documentID] {
            const boost::intrusive_ptr<app::Document> document =
                app::DocumentManager::Get().FindDocumentFromUniqueID(documentID);
            return document ? utility::GetCreateCachedDocumentProxy(document) : nullptr;
        },
        kUIThreadTimeout);
}

zvcore::UTF16String AudioTrackProxy::GetName()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    return track ? track->GetName() : zvcore::UTF16String();
}

// Renames through an action posted to the session's undoer, so unlike mute or height the change
// can be undone, and there is no MarkChanged call here. The result is the undoer's answer to the
// post.
bool AudioTrackProxy::SetName(const zvcore::UTF16String& name)
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    const boost::intrusive_ptr<app::MultitrackDocument> session =
        MultitrackDocumentProxy::GetMultitrackDocumentSharedPtr(documentID_);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session->GetMultitrackSequence();
    const boost::intrusive_ptr<app::MultiUndoer> undoer = session->GetUndoer();
    if (!track || !sequence || !undoer)
        return false;
    const boost::intrusive_ptr<app::MultitrackSequenceEditor> editor(new app::MultitrackSequenceEditor(sequence));
    return undoer->PostAction(editor->CreateSetTrackNameAction(track, name));
}

bool AudioTrackProxy::GetMute()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    return track && track->IsMuted();
}

// False means the track is gone. Setting the value it already has succeeds without marking the
// document changed, so a script that repeats a setting leaves an unmodified document unmodified.
// SetSolo and SetMinimize keep the same rule.
bool AudioTrackProxy::SetMute(bool mute)
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    if (!track)
        return false;
    if (track->IsMuted() != mute) {
        track->SetMute(mute);
        MarkChanged();
    }
    return true;
}

bool AudioTrackProxy::GetSolo()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    return track && track->IsSolo();
}

bool AudioTrackProxy::SetSolo(bool solo)
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    if (!track)
        return false;
    if (track->IsSolo() != solo) {
        track->SetSolo(solo);
        MarkChanged();
    }
    return true;
}

bool AudioTrackProxy::GetMinimize()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    return track && track->IsMinimized();
}

bool AudioTrackProxy::SetMinimize(bool minimize)
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    if (!track)
        return false;
    if (track->IsMinimized() != minimize) {
        track->SetMinimized(minimize);
        MarkChanged();
    }
    return true;
}

// A missing track reads as 0, a height SetHeight would refuse.
int AudioTrackProxy::GetHeight()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    return track ? track->GetHeight() : 0;
}

// The limit is tested before the track is touched: 0 gives false and keeps the old height, while 1
// is accepted.
bool AudioTrackProxy::SetHeight(int height)
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    // The track would store a smaller height as 1, unlike what the script set.
    if (!track || height < 1)
        return false;
    if (track->GetHeight() != height) {
        track->SetHeight(height);
        MarkChanged();
    }
    return true;
}

// The track's own mode value is converted to the numbering that scripts see, the reverse of what
// SetAutomationMode does. A missing track reads as Read, not Off.
int AudioTrackProxy::GetAutomationMode()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    return track ? int(app::session::RecordAutomationModeOf(uint32_t(track->GetAutomationMode())))
                 : int(kAutomationMode_Read);
}

// The range test relies on Off being the lowest and Touch the highest script value, so a mode
// added outside them would be refused here. It has to precede the conversion to the track's own
// numbering.
bool AudioTrackProxy::SetAutomationMode(int mode)
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    if (!track || mode < kAutomationMode_Off || mode > kAutomationMode_Touch)
        return false;
    // Kept from before the change so that the document is marked by what the track really reports
    // afterwards, not by what was asked for. Setting the current mode again thus returns true and
    // marks nothing.
    const hbe::AutomationMode before = track->GetAutomationMode();
    if (!track->SetAutomationMode(int32_t(app::session::BackEndAutomationModeOf(uint32_t(mode)))))
        return false;
    if (track->GetAutomationMode() != before)
        MarkChanged();
    return true;
}

// The master is tested first because it is a bus too; with the bus test in front it would be
// reported as Bus. A missing track fails all three casts and gives Unknown.
int AudioTrackProxy::GetType()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    if (dynamic_cast<hbe::MasterTrack*>(track.get()))
        return kTrackType_Master;
    if (dynamic_cast<hbe::BusTrack*>(track.get()))
        return kTrackType_Bus;
    if (dynamic_cast<hbe::AudioClipTrack*>(track.get()))
        return kTrackType_Clip;
    return kTrackType_Unknown;
}

// Makes a new proxy for the output's ID on each call, outside the cache, so compare such proxies
// by IsEqual or IsEqualTrack and not by address. An output ID that names no track still yields a
// proxy; null comes from a missing source track or a failed creation.
zvscripting::ScriptObjectPtr AudioTrackProxy::GetOutputTrack()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    if (!track)
        return nullptr;
    const boost::intrusive_ptr<AudioTrackProxy> output = zvscripting::factory::CreateObject<AudioTrackProxy>();
    if (output)
        output->Initialize(documentID_, track->GetOutputTrackID());
    return output;
}

// Converts the track's format into a new script object. Null means that the track is gone or the
// object could not be made, and GetChannelLayout answers likewise.
zvscripting::ScriptObjectPtr AudioTrackProxy::GetAudioFormat()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    if (!track)
        return nullptr;
    const auto format = zvscripting::factory::CreateObject<zvmediatypes::scripting::AudioFormatObject>();
    if (format)
        format->Initialize(track->GetAudioFormat().ToZvAudioFormat());
    return format;
}

zvscripting::ScriptObjectPtr AudioTrackProxy::GetChannelLayout()
{
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    if (!track)
        return nullptr;
    const auto layout = zvscripting::factory::CreateObject<zvmediatypes::scripting::AudioChannelLayoutObject>();
    if (layout)
        layout->Initialize(track->GetAudioFormat().GetChannelLayout());
    return layout;
}

// Routes the track to the given bus or master of the same document. Null or an object of another
// class fails the cast and gives false before the switch to the UI thread.
bool AudioTrackProxy::SetOutputTrack(const zvscripting::ScriptObjectPtr& other)
{
    const auto* destination = dynamic_cast<const AudioTrackProxy*>(other.get());
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    // Another session's track ID means nothing in this one.
    if (!destination || !track || destination->documentID_ != documentID_)
        return false;
    const zvcore::utility::Guid documentID = documentID_;
    const int outputID = destination->trackID_;
    // The captures are copies, and the track pointer keeps the track alive until the lambda has
    // run. The session is looked up again inside, because it may have closed before the UI thread
    // gets to it.
    return CallBoolFunctionOnUIThread(
        [documentID, track, outputID] {
            const boost::intrusive_ptr<app::MultitrackDocument> session = utility::GetMultitrackDocument(documentID, false);
            const boost::intrusive_ptr<hbe::MultitrackSequence> sequence =
                session ? session->GetMultitrackSequence() : nullptr;
            // The sequence refuses a destination that is not a bus or the master here, or a loop.
            if (!sequence || !sequence->AssignAudioOutput(track, outputID, true, true))
                return false;
            // Marked after the assignment has succeeded, so a refused route leaves the document's
            // state alone.
            session->SetDocumentExplicitlyDirty();
            return true;
        },
        kUIThreadTimeout);
}

// The same object is equal to itself without a lookup. Otherwise both sides are resolved to live
// tracks and the pointers compared, so two proxies made separately for one track give true. Unlike
// IsEqual, this invalidates a proxy whose track is gone.
bool AudioTrackProxy::IsEqualTrack(const zvscripting::ScriptObjectPtr& other)
{
    if (other.get() == this)
        return true;
    const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(true);
    auto* proxy = dynamic_cast<AudioTrackProxy*>(other.get());
    return proxy && proxy->GetAudioTrack(true) == track;
}

} // namespace hsc::dom
