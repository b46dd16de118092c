/*
 * Lets scripts read and change one clip of a multitrack session: its lock, selection and source
 * document and, for an audio clip, its start, channel routing and child objects. An object stores
 * IDs and looks the live clip up when a member needs it. The track ID sits in a shared atomic cell
 * which the session's clips-moved signal updates, and the stretch and component objects read that
 * cell to follow the clip. The common members get their clip from GetClipSharedPtr, which the
 * derived class supplies. Initialize must come first, as it sets the IDs and connects the signal.
 */
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Clips/ClipProxy.h"
#include "Scripting/Clips/StretchParametersProxy.h"

#include <algorithm>
#include <limits>
#include <map>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioClipActions.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Documents/AssetProxy.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Scripting/Effects/EffectRackCollection.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioFormat.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/Track.h"
#include "hbe/scripting/AudioComponentProxy.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvmediatypes/scripting/AudioFormatObject.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::ClipProxy);
HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioClipProxy);

namespace hsc::dom {

ClipProxy::ClipProxy() : ClipProxy(GetClassname()) {}

ClipProxy::ClipProxy(const char* className) : HvScriptObject(className) {}

// A copy hears no moves of its own (the connection is bound to the original) and keeps a track ID
// of its own.
ClipProxy::ClipProxy(const ClipProxy& other)
    : HvScriptObject(other),
      documentID_(other.documentID_),
      clipID_(other.clipID_),
      trackID_(std::make_shared<std::atomic<int>>(other.GetTrackID()))
{
}

ClipProxy::~ClipProxy() = default;

const char* ClipProxy::GetClassname() { return "Clip"; }

const char* ClipProxy::GetDescription() { return "An object representing a particular clip as part of a multitrack session."; }

void ClipProxy::DefineObject()
{
    zvscripting::definition::Items<ClipProxy> items;
    DefineClipItems(items);
}

// Binds the object to a clip and starts listening for moves. Without a session or sequence it
// stays unconnected and keeps the track ID it was given.
void ClipProxy::Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID)
{
    documentID_ = documentID;
    // Stored into the existing cell and not into a new one, so objects that already share the cell
    // see the new ID.
    trackID_->store(trackID);
    clipID_ = clipID;
    // Needed when the object is bound again: if the new document has no sequence, nothing replaces
    // the connection, and the object would go on hearing the old session's moves.
    clipsMoved_.disconnect();
    const boost::intrusive_ptr<app::MultitrackDocument> session = utility::GetMultitrackDocument(documentID_, false);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session ? session->GetMultitrackSequence() : nullptr;
    // The slot holds a bare `this`, so the connection must not outlive the object.
    if (sequence)
        clipsMoved_ = sequence->GetClipsMovedSignal().connect(
            [this](const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves) { OnClipMoved(moves); });
}

// The base class knows no kind of clip to look for, so on a plain "Clip" object RequireClip raises
// and Exists gives false.
boost::intrusive_ptr<hbe::Clip> ClipProxy::GetClipSharedPtr(bool) { return nullptr; }

// The track IDs are compared as they stand at this moment, so objects for one clip differ while
// only one of them has followed a move.
bool ClipProxy::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* clip = dynamic_cast<const ClipProxy*>(other.get());
    return clip && clip->documentID_ == documentID_ && clip->GetTrackID() == GetTrackID() && clip->clipID_ == clipID_;
}

// Runs for a batch of moves and picks out this clip by its ID. The loop does not stop at the first
// match: if the batch names the clip twice, the last record sets the track.
void ClipProxy::OnClipMoved(const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves)
{
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : moves) {
        if (!move || utility::GetAudioClipID(move->clip) != clipID_)
            continue;
        // The new track comes first, then the previous destination, then the track the clip came
        // from. If a record holds none of them, the ID becomes -1.
        const hbe::Track* track = move->newTrack           ? move->newTrack.get()
                                  : move->previousDestinationTrack ? move->previousDestinationTrack.get()
                                                                   : move->oldTrack.get();
        trackID_->store(track ? track->GetID() : -1);
    }
}

boost::intrusive_ptr<app::MultitrackDocument> ClipProxy::GetSession() const
{
    return utility::GetMultitrackDocument(documentID_, true);
}

// For members that cannot go on without a clip: a null from GetClipSharedPtr becomes the
// invalid-object error, so the result is not null.
boost::intrusive_ptr<hbe::Clip> ClipProxy::RequireClip()
{
    boost::intrusive_ptr<hbe::Clip> clip = GetClipSharedPtr(true);
    if (!clip)
        ThrowInvalidObject(true);
    return clip;
}

// Uses the current track ID, so after a move the ancestor is the clip's new track.
zvscripting::ScriptObjectPtr ClipProxy::GetAncestor() { return GetCreateCachedAudioTrack(documentID_, GetTrackID()); }

bool ClipProxy::Exists() { return GetClipSharedPtr(false) != nullptr; }

double ClipProxy::GetStartTime() { return utility::ConvertInt64ToDouble(RequireClip()->GetStartTime()); }

double ClipProxy::GetEndTime() { return utility::ConvertInt64ToDouble(RequireClip()->GetEndTime()); }

// A null clip reads as not locked here, where the time getters above raise the error.
bool ClipProxy::IsLockedInTime()
{
    const boost::intrusive_ptr<hbe::Clip> clip = GetClipSharedPtr(true);
    return clip && clip->IsLockedInTime();
}

bool ClipProxy::SetLockedInTime(bool locked)
{
    const boost::intrusive_ptr<hbe::Clip> clip = GetClipSharedPtr(true);
    if (!clip)
        return false;
    // Writing the state already held returns true without marking the session as changed.
    if (clip->IsLockedInTime() != locked) {
        clip->SetLockedInTime(locked);
        // No history entry: the session must still know it changed, or a close drops the lock.
        if (const boost::intrusive_ptr<app::MultitrackDocument> session = utility::GetMultitrackDocument(documentID_, false))
            session->SetDocumentExplicitlyDirty();
    }
    return true;
}

double ClipProxy::GetContentInPoint() { return utility::ConvertInt64ToDouble(RequireClip()->GetContentInPoint()); }

double ClipProxy::GetContentOutPoint() { return utility::ConvertInt64ToDouble(RequireClip()->GetContentOutPoint()); }

double ClipProxy::GetHue() { return RequireClip()->GetHue(); }

zvcore::UTF16String ClipProxy::GetName() { return RequireClip()->GetName(); }

bool ClipProxy::IsBusy() { return RequireClip()->IsBusy(); }

bool ClipProxy::IsOffline() { return RequireClip()->IsOffline(); }

bool ClipProxy::IsSelected()
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetSession();
    const auto selection = session->GetClipSelectionManager();
    if (!selection)
        throw zvscripting::ScriptException(zvscripting::kScriptException_Failed);
    return selection->IsSelected(RequireClip());
}

// `deselectOthers` matters only when selecting; a deselect ignores it.
bool ClipProxy::SetSelected(bool selected, bool deselectOthers)
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetSession();
    const auto selection = session->GetClipSelectionManager();
    if (!selection)
        return false;
    const boost::intrusive_ptr<hbe::Clip> clip = RequireClip();
    if (selected)
        selection->SelectItem(clip, deselectOthers);
    else
        selection->DeselectItem(clip);
    // The selection is read back to learn the result, so a change that did not take effect gives
    // false.
    return selection->IsSelected(RequireClip()) == selected;
}

zvscripting::ScriptObjectPtr ClipProxy::GetAsset()
{
    // This call and the next are made for their errors: their results are dropped, and a missing
    // clip raises here, before an asset object is made.
    GetSession();
    RequireClip();
    const boost::intrusive_ptr<AssetProxy> asset = zvscripting::factory::CreateObject<AssetProxy>();
    if (!asset)
        return nullptr;
    // Holds the proxy, not the session or the clip: a closed session's asset object finds nothing.
    const boost::intrusive_ptr<ClipProxy> self(this);
    // The asset is looked up each time the function is called: session, clip, source document,
    // asset, with null as soon as one is missing. After a relink the same asset object therefore
    // leads to the new document's asset.
    asset->Initialize([self]() -> boost::intrusive_ptr<app::Asset> {
        const boost::intrusive_ptr<app::MultitrackDocument> session =
            utility::GetMultitrackDocument(self->documentID_, false);
        const boost::intrusive_ptr<hbe::Clip> clip = session ? self->GetClipSharedPtr(false) : nullptr;
        const boost::intrusive_ptr<app::Document> source = clip ? session->GetDocumentForClip(clip) : nullptr;
        return source ? source->GetAsset() : nullptr;
    });
    return asset;
}

zvcore::UTF16String ClipProxy::GetUID() { return clipID_.AsString(); }

// Returns the object of the clip's source document. Only the lookup of that document, and the
// making of an object not yet cached, go to the main thread.
zvscripting::ScriptObjectPtr ClipProxy::GetDocument()
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetSession();
    const boost::intrusive_ptr<hbe::Clip> clip = GetClipSharedPtr(true);
    if (!clip)
        return nullptr;
    const boost::intrusive_ptr<app::Document> source =
        CallDocumentFunctionOnUIThread([session, clip] { return session->GetDocumentForClip(clip); }, kUIThreadTimeout);
    if (!source)
        return nullptr;
    const zvcore::utility::Guid sourceID = source->GetUniqueDocID();
    const boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> cache = GetDocumentCache();
    // A document that already has an object is answered from the cache, which saves the second
    // trip to the main thread.
    if (cache->IsCached(sourceID))
        return cache->GetObject(sourceID);
    // A document's proxy is made and connected on the main thread.
    return CallScriptObjectFunctionOnUIThread([source] { return utility::GetCreateCachedDocumentProxy(source); },
                                              kUIThreadTimeout);
}

// The document, session and clip are looked up before the call to the main thread, so an error for
// a missing one is raised here. The lambda holds counted pointers, not this object, and RelinkClip
// turns down nulls.
bool ClipProxy::SetDocument(const zvscripting::ScriptObjectPtr& document)
{
    auto* proxy = dynamic_cast<DocumentProxy*>(document.get());
    if (!proxy)
        return false;
    const boost::intrusive_ptr<app::Document> target = proxy->GetDocumentSharedPtr(true);
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetSession();
    const boost::intrusive_ptr<hbe::Clip> clip = GetClipSharedPtr(true);
    return CallBoolFunctionOnUIThread([clip, target, session] { return RelinkClip(clip, target, session); },
                                      kUIThreadTimeout);
}

// Points the clip at another document by way of the offline state: check, remember the old state,
// set the clip offline with its file noted, then relink. False means the relink did not happen;
// after a failed attempt the specifier entry and the offline state are put back.
bool ClipProxy::RelinkClip(const boost::intrusive_ptr<hbe::Clip>& clip, const boost::intrusive_ptr<app::Document>& document,
                           const boost::intrusive_ptr<app::MultitrackDocument>& session)
{
    if (!clip || !document || !session)
        return false;
    const boost::intrusive_ptr<app::Document> source = session->GetDocumentForClip(clip);
    if (!source)
        return false;
    // Checked before anything changes: a refused document leaves the clip playing its media.
    if (app::utility::CheckRelinkDocument(session, clip, document).HasAny(app::utility::kRelinkDocument_Unusable))
        return false;
    // The clip's specifier entry and offline state must be read before the lines below overwrite
    // them, as the way back depends on both.
    std::map<app::MultitrackDocument::ClipPtr, boost::intrusive_ptr<app::AssetSpecifier>> offline;
    session->GetClipToOfflineSpecifierMap(offline);
    const auto earlier = offline.find(clip);
    const bool wasOffline = clip->IsOffline();
    // Offline and remembering its file, the clip takes the other clips of that file along.
    clip->SetOffline(true, true);
    // A source without an asset is still noted, with a null specifier.
    const boost::intrusive_ptr<app::Asset> asset = source->GetAsset();
    session->AddSpecifierForOfflineClip(clip, asset ? asset->GetAssetSpecifier() : nullptr);
    if (app::utility::RelinkDocument(session, clip, document))
        return true;
    // Refused after all: the clip plays its old source again.
    if (earlier != offline.end())
        session->AddSpecifierForOfflineClip(clip, earlier->second);
    else
        session->RemoveSpecifierForOfflineClip(clip);
    // Comes after the specifier entry is put back. A clip that was online and had no entry has
    // `wasOffline` false and nothing in `earlier`, so its new entry is removed above and it goes
    // back online here.
    clip->SetOffline(wasOffline, true);
    return false;
}

AudioClipProxy::AudioClipProxy() : ClipProxy(GetClassname()) {}

AudioClipProxy::AudioClipProxy(const AudioClipProxy& other) = default;

// Only this object's references are dropped. A stretch object that a script still holds lives on
// with its share of the track ID cell.
AudioClipProxy::~AudioClipProxy()
{
    stretchParameters_.reset();
    effectRack_.reset();
}

const char* AudioClipProxy::GetClassname() { return "AudioClip"; }

const char* AudioClipProxy::GetDescription()
{
    return "An object representing a particular audio clip as part of a multitrack session.";
}

void AudioClipProxy::DefineObject()
{
    using namespace zvscripting;
    using T = AudioClipProxy;
    definition::Items<T> items;
    // "startTime" takes its place in the clip items, read-write.
    DefineClipItems(items, &T::SetStartTime);
    // Used for the four items that hand out components, the rack and the stretch settings;
    // "audioFormat" and "sourceChannelRouting" do not carry the excluded mark.
    const unsigned int scriptExcluded = kAccess_ScriptingThread | kItem_Excluded;
    items.Property("volumeAudioComponent", PropertyType_TransferOwnership<ScriptObjectPtr>(),
                   &T::GetVolumeAudioComponent, scriptExcluded,
                   "Returns the volume audio component of the clip, if it has one.");
    items.Property("panAudioComponent", PropertyType_TransferOwnership<ScriptObjectPtr>(), &T::GetPanAudioComponent,
                   scriptExcluded, "Returns the pan audio component of the clip, if it has one.");
    items.Property("effectRack", PropertyType<ScriptObjectPtr>(EffectRackCollection::GetClassname()), &T::GetEffectRack,
                   scriptExcluded, "Clip effect rack.", nullptr);
    items.Property("stretchParameters", PropertyType<ScriptObjectPtr>(StretchParametersProxy::GetClassname()),
                   &T::GetStretchParameters, scriptExcluded, "Clip stretch parameters.", nullptr);
    items.Property("audioFormat", PropertyType_TransferOwnership<ScriptObjectPtr>(), &T::GetAudioFormat,
                   kAccess_ScriptingThread, "The audio format of the clip (sample rate, bit depth, channel layout)");
    items.Property("sourceChannelRouting", PropertyType<std::vector<int>>(), ParameterType<std::vector<int>>(""),
                   &T::GetSourceChannelRouting, &T::SetSourceChannelRouting, kAccess_MainThreadChange,
                   "Mapping of source channels to clip channels. The array contains indices of source channels which "
                   "are routed to the according clip channels. The array has to have as many source channel indices "
                   "as there are clip channels. Each source channel can be routed to exactly one clip channel.",
                   nullptr);
}

// Makes new child objects on each call. Where the factory gives none, the member keeps what it
// held before.
void AudioClipProxy::Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID)
{
    ClipProxy::Initialize(documentID, trackID, clipID);
    // The rack's objects keep this track ID and find the clip again after a move (FindAudioClip).
    if (auto rack = zvscripting::factory::CreateObject<EffectRackCollection>()) {
        rack->Initialize(documentID, trackID, clipID);
        effectRack_ = rack;
    }
    if (auto stretch = zvscripting::factory::CreateObject<StretchParametersProxy>()) {
        // Gets the cell and not the number, so the stretch object sees a new track ID without
        // being told of the move.
        stretch->Initialize(documentID, GetTrackIDCell(), clipID);
        stretchParameters_ = stretch;
    }
}

// Looks the clip up by the current track ID. With `reportMissing` false a missing clip gives null,
// which the caller must test.
boost::intrusive_ptr<hbe::AudioClip> AudioClipProxy::GetAudioClipSharedPtr(bool reportMissing)
{
    boost::intrusive_ptr<hbe::AudioClip> clip = utility::GetAudioClip(GetDocumentUID(), GetTrackID(), GetClipID());
    if (!clip && reportMissing)
        ThrowInvalidObject(true);
    return clip;
}

boost::intrusive_ptr<hbe::Clip> AudioClipProxy::GetClipSharedPtr(bool) { return GetAudioClipSharedPtr(true); }

// Shared by the volume and pan getters. A new object is made on each read, and the function given
// to it finds the component afresh whenever it is called.
zvscripting::ScriptObjectPtr AudioClipProxy::ComponentObject(bool pan)
{
    // Called only for its error: a missing clip raises now, while a component object made earlier
    // gets null once its clip is gone.
    GetAudioClipSharedPtr(true);
    const boost::intrusive_ptr<AudioComponentProxy> component = zvscripting::factory::CreateObject<AudioComponentProxy>();
    if (!component)
        return nullptr;
    // The clip's identifiers, not the object: a component object keeps nothing it names alive. The
    // track ID is read from this object's cell, so the component follows the clip's moves.
    const zvcore::utility::Guid documentID = GetDocumentUID(), clipID = GetClipID();
    component->Initialize([documentID, trackID = GetTrackIDCell(), clipID,
                           pan]() -> boost::intrusive_ptr<hbe::AudioComponent> {
        const boost::intrusive_ptr<hbe::AudioClip> clip = utility::GetAudioClip(documentID, trackID->load(), clipID);
        if (!clip)
            return nullptr;
        return pan ? clip->GetPanComponent() : clip->GetVolumeComponent();
    });
    return component;
}

zvscripting::ScriptObjectPtr AudioClipProxy::GetVolumeAudioComponent() { return ComponentObject(false); }

zvscripting::ScriptObjectPtr AudioClipProxy::GetPanAudioComponent() { return ComponentObject(true); }

zvscripting::ScriptObjectPtr AudioClipProxy::GetAudioFormat()
{
    const boost::intrusive_ptr<hbe::AudioClip> clip = GetAudioClipSharedPtr(true);
    const auto format = zvscripting::factory::CreateObject<zvmediatypes::scripting::AudioFormatObject>();
    if (format)
        format->Initialize(clip->GetAudioFormat().ToZvAudioFormat());
    return format;
}

// Each channel number is cut to its low 32 bits and read as a signed int: 3 stays 3, and -1 stays
// -1.
std::vector<int> AudioClipProxy::GetSourceChannelRouting()
{
    std::vector<int> routing;
    for (const int64_t channel : GetAudioClipSharedPtr(true)->GetSourceChannels())
        routing.push_back(int(uint32_t(uint64_t(channel))));
    return routing;
}

// Sets which source channel feeds each clip channel, as one undoable step. The routing must have
// exactly one entry per clip channel. For a 2-channel clip on a 6-channel source, {4, 5} passes;
// {4} fails on its size, {4, 6} on the range and {4, 4} on the repeat.
bool AudioClipProxy::SetSourceChannelRouting(const std::vector<int>& routing)
{
    const boost::intrusive_ptr<hbe::AudioClip> clip = GetAudioClipSharedPtr(true);
    // The channel count is raised to at least 0 before the cast, as a negative one would become a
    // huge size_t.
    const size_t clipChannels = size_t(std::max(0, clip->GetAudioFormat().GetChannelCount()));
    if (routing.size() != clipChannels)
        return false;
    const int64_t sourceChannels = clip->GetSourceAudioFormat().GetChannelCount();
    std::vector<bool> used(size_t(std::max<int64_t>(0, sourceChannels)), false);
    std::vector<int64_t> next;
    next.reserve(routing.size());
    for (const int entry : routing) {
        const int64_t channel = entry;
        // The range is tested first, because `used` has one flag per source channel and must not
        // be indexed outside it.
        if (channel < 0 || channel >= sourceChannels || used[size_t(channel)])
            return false;
        used[size_t(channel)] = true;
        next.push_back(channel);
    }
    // The routing already in place is a success and leaves no entry in the undo history.
    const std::vector<int64_t> current = clip->GetSourceChannels();
    if (next == current)
        return true;
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetSession();
    const boost::intrusive_ptr<app::MultiUndoer> undoer = session->GetUndoer();
    if (!undoer)
        return false;
    // The action is given the old routing along with the new one. From here the result is whether
    // the undoer took it.
    const boost::intrusive_ptr<app::SetSourceChannelRoutingAction> action(new app::SetSourceChannelRoutingAction(
        app::GetLocString("$$$/app/scriptingAudioClipProxy/SetSourceChannelRouting=Set Source Channel Routing"), clip,
        current, next, false));
    return undoer->PostAction(action);
}

// Moves the clip in time on its own track; false means the move was refused.
bool AudioClipProxy::SetStartTime(double startTime)
{
    const boost::intrusive_ptr<hbe::AudioClip> clip = GetAudioClipSharedPtr(true);
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetSession();
    // NaN and values past 64 bits become the smallest position, which the move refuses.
    const bool inRange = startTime > -9223372036854775808.0 && startTime < 9223372036854775808.0;
    // The range test has to come before the cast, since converting a double that int64_t cannot
    // hold is undefined in C++. A fraction is cut toward zero: 100.9 becomes 100 and -0.5 becomes
    // 0. The upper bound, 2 to the power 63, is itself one past the largest position and is left
    // out.
    const int64_t position = inRange ? int64_t(startTime) : std::numeric_limits<int64_t>::min();
    return app::utility::MoveAudioClip(session, clip, position);
}

} // namespace hsc::dom
