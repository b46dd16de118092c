/*
 * Implements the script object for a multitrack document and declares its items to the scripting
 * layer. Connect ties the object to a document and builds the track collection and the clip
 * selection once, while the other getters find the document again by its unique ID on each call.
 * When the document manager reports that document as removed, the object disconnects itself.
 * Tracks and the video clip reach scripts as new proxies initialized with identifiers, not as the
 * model objects themselves.
 */
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"

#include <climits>
#include <utility>

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Clips/AudioClipCollection.h"
#include "Scripting/Clips/AudioClipSelectionCollection.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Clips/VideoClipProxy.h"
#include "Scripting/Documents/DocumentItems.h"
#include "Scripting/Multitrack/AudioTrackProxy.h"
#include "Scripting/Multitrack/MixedAudioTrackCollection.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/dom/PropertyListObject.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::MultitrackDocumentProxy);

namespace hsc::dom {

MultitrackDocumentProxy::MultitrackDocumentProxy() : DocumentProxy(GetClassname()) {}

MultitrackDocumentProxy::~MultitrackDocumentProxy()
{
    clipSelection_.reset();
    trackCollection_.reset();
}

const char* MultitrackDocumentProxy::GetClassname() { return "MultitrackDocument"; }

const char* MultitrackDocumentProxy::GetDescription() { return "An object that represents a particular multitrack document."; }

void MultitrackDocumentProxy::DefineObject()
{
    using namespace zvscripting;
    using T = MultitrackDocumentProxy;
    DefineDocumentItems<T>(kDocumentScriptKind_Multitrack);
    definition::Items<T> items;
    // Builds a new parameter declaration on each call, so the items that take a clip share one
    // class name and one parameter name.
    const auto clipParameter = [] { return ParameterType<ScriptObjectPtr>(AudioClipProxy::GetClassname(), "clip"); };
    // A true result means the mixdown job was started, not that it has finished; the method takes
    // a pending-work token so that the script run waits for the job.
    items.Method("mixdownToNewFile", &T::MixdownToNewFile, kAccess_MainThread | kItem_Excluded,
                 "Performs a mix down of the multitrack document to a new audio file.");
    items.Property("audioTracks", PropertyType<ScriptObjectPtr>(AudioTrackProxyCollection::GetClassname()),
                   &T::GetAudioTrackCollection, kAccess_ScriptingThread,
                   "Collection of all audio tracks of the multitrack document.", nullptr);
    items.Property("audioClipSelection", PropertyType<ScriptObjectPtr>(AudioClipSelectionCollection::GetClassname()),
                   &T::GetAudioClipSelection, kAccess_ScriptingThread,
                   "Collection of all currently selected audio clips of this multitrack document.", nullptr);
    items.Property("numAudioTracks", &T::GetNumAudioTracks, kAccess_MainThreadChange | kItem_Excluded,
                   "Get the number of audio tracks of the multitrack document (including metronome and master track).");
    // Ownership is transferred because GetTrack creates a proxy for each call: asking twice for
    // index 0 gives two objects for the same track. The collection behind audioTracks is instead
    // created once, in Connect.
    items.Method("getAudioTrack", PropertyType_TransferOwnership<ScriptObjectPtr>(AudioTrackProxy::GetClassname()),
                 &T::GetTrack, kAccess_ScriptingThread | kItem_Excluded, "Get the audio track at the specified index.",
                 ParameterType<int>(""));
    items.Method("removeClip", &T::RemoveClip, kAccess_MainThreadChange | kItem_Excluded, "SHORT DESCRIPTION HERE",
                 clipParameter());
    items.Method("moveClip", &T::MoveClip, kAccess_MainThreadChange | kItem_Excluded, "SHORT DESCRIPTION HERE",
                 clipParameter(), ParameterType<int>(0, "startTime"), ParameterType<int>(-1, "index"));
    items.Method("trimClip", &T::TrimClip, kAccess_MainThread | kItem_Excluded, "SHORT DESCRIPTION HERE",
                 clipParameter(), ParameterType<int>(0, "startTime"), ParameterType<int>(0, "duration"));
    // The duration counts samples at the clip's own rate: 480000 for a clip at 48000 Hz becomes a
    // target of 480000/48000, which is 10 seconds. Leaving out the parameters object keeps the
    // clip's current remix settings, apart from the source range and target duration, which are
    // set on each call.
    items.Method("retargetClip", &T::RetargetClip, kAccess_MainThread | kItem_Excluded,
                 "Retarget clip to requested duration in sample space. The clip will be analyzed if no analysis data "
                 "is present.",
                 clipParameter(), ParameterType<int>(0, "duration"),
                 ParameterType<ScriptObjectPtr>(zvscripting::dom::PropertyListObject::GetClassname(), "parameters", nullptr));
    // The method returns false and changes nothing when the clip already has valid retarget data
    // or already has remixing switched on.
    items.Method("enableRetargeting", &T::EnableRetargeting, kAccess_MainThreadChange | kItem_Excluded,
                 "Preprocess clip for retargeting. This will trigger the analysis if no analysis data is present.",
                 clipParameter());
    // Waveform and video document objects alike: no declared class.
    items.Method("insertAsClip", &T::InsertDocument, kAccess_MainThreadChange | kItem_Excluded, "SHORT DESCRIPTION HERE",
                 ParameterType<ScriptObjectPtr>("document"), ParameterType<unsigned int>(0u, "startTime"),
                 ParameterType<unsigned int>(0u, "index"));
    items.Property("videoClip", PropertyType_TransferOwnership<ScriptObjectPtr>(VideoClipProxy::GetClassname()),
                   &T::GetVideoClip, kAccess_ScriptingThread | kItem_Excluded,
                   "Retrieve the current reference video clip in multitrack.", nullptr);
}

// Looks a session up by an ID the caller supplies. The cast gives null both for a missing document
// and for one of another kind, so either case ends in the same invalid-parameter exception and a
// returned pointer is not null.
boost::intrusive_ptr<app::MultitrackDocument>
MultitrackDocumentProxy::GetMultitrackDocumentSharedPtr(const zvcore::utility::Guid& id)
{
    boost::intrusive_ptr<app::MultitrackDocument> session =
        boost::dynamic_pointer_cast<app::MultitrackDocument>(DocumentProxy::GetDocumentSharedPtr(id));
    if (!session)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidParameter);
    return session;
}

// Looks up this object's own session by its stored ID. With false, a closed session comes back as
// null and the caller must test for it; callers passing true use the result at once and rely on
// the exception.
boost::intrusive_ptr<app::MultitrackDocument>
MultitrackDocumentProxy::GetMultitrackDocumentSharedPtr(bool throwIfMissing) const
{
    boost::intrusive_ptr<app::MultitrackDocument> session = boost::dynamic_pointer_cast<app::MultitrackDocument>(
        app::DocumentManager::Get().FindDocumentFromUniqueID(GetDocumentUID()));
    if (!session && throwIfMissing)
        ThrowInvalidObject(true);
    return session;
}

boost::intrusive_ptr<hbe::AudioTrack> MultitrackDocumentProxy::GetAudioTrack(const zvcore::utility::Guid& id,
                                                                             int trackID)
{
    // One lookup of the session serves the raise and the track.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence =
        GetMultitrackDocumentSharedPtr(id)->GetMultitrackSequence();
    // A missing session has already raised by now. A session without a sequence or a track group
    // gives null instead, so callers must handle both outcomes.
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    return group ? group->GetAudioTrackFromID(trackID) : nullptr;
}

bool MultitrackDocumentProxy::Connect(boost::intrusive_ptr<app::Document> document)
{
    // Subscribed before the document is examined, so the removal handler is connected even when
    // the argument is null or not a multitrack document.
    documentsRemoved_ = app::DocumentManager::Get().GetDocumentsRemovedSignal().connect(
        [this](const std::vector<boost::intrusive_ptr<app::Document>>& removed) { OnDocumentsRemoved(removed); });
    if (document && dynamic_cast<app::MultitrackDocument*>(document.get())) {
        // The ID is read while the document pointer is still valid; the pointer is moved into the
        // base call at the end, so nothing after that may use it.
        const zvcore::utility::Guid id = document->GetUniqueDocID();
        boost::intrusive_ptr<MixedAudioTrackProxyCollection> tracks =
            zvscripting::factory::CreateObject<MixedAudioTrackProxyCollection>();
        if (tracks)
            tracks->Initialize(id);
        // Assigned even when creation failed, so connecting to another multitrack document cannot
        // leave the previous document's collection behind. The selection below follows the same
        // rule.
        trackCollection_ = tracks;
        // The session's whole selection: no track.
        boost::intrusive_ptr<AudioClipSelectionCollection> selection =
            zvscripting::factory::CreateObject<AudioClipSelectionCollection>();
        if (selection)
            selection->Initialize(id, -1);
        clipSelection_ = selection;
    }
    return DocumentProxy::Connect(std::move(document));
}

// Ends the removal subscription, then lets the base class disconnect. The track collection and
// clip selection stay referenced until the next Connect replaces them or the destructor releases
// them.
bool MultitrackDocumentProxy::Disconnect()
{
    documentsRemoved_.disconnect();
    return DocumentProxy::Disconnect();
}

void MultitrackDocumentProxy::OnDocumentsRemoved(const std::vector<boost::intrusive_ptr<app::Document>>& documents)
{
    // One signal can report several documents, so each is compared by kind and unique ID. The cast
    // also passes over null entries before their ID is read. The first match disconnects and
    // returns, so Disconnect runs at most once per signal.
    for (const boost::intrusive_ptr<app::Document>& document : documents)
        if (dynamic_cast<app::MultitrackDocument*>(document.get()) && document->GetUniqueDocID() == GetDocumentUID()) {
            Disconnect();
            return;
        }
}

// Raises when the session is gone, but returns null when the session exists without a sequence or
// track group. Callers therefore still check the result.
boost::intrusive_ptr<hbe::AudioTrackGroup> MultitrackDocumentProxy::RequireGroup() const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence =
        GetMultitrackDocumentSharedPtr(true)->GetMultitrackSequence();
    return sequence ? sequence->GetAudioTrackGroup() : nullptr;
}

int MultitrackDocumentProxy::GetNumAudioTracks()
{
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = RequireGroup();
    // A session without a track group counts as having zero tracks rather than as an error.
    return group ? group->GetNumTracks() : 0;
}

zvscripting::ScriptObjectPtr MultitrackDocumentProxy::GetTrack(unsigned int index)
{
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = RequireGroup();
    // A script's -1 arrives as an index past the int range, and names no track.
    const boost::intrusive_ptr<hbe::AudioTrack> track =
        group && index <= unsigned(INT_MAX) ? group->GetAudioTrackAtIndex(int(index)) : nullptr;
    // A track whose ID is -1 is treated like no track at all, since the proxy below is bound by ID
    // and needs a real one.
    if (!track || track->GetID() == -1)
        return nullptr;
    const boost::intrusive_ptr<AudioTrackProxy> proxy = zvscripting::factory::CreateObject<AudioTrackProxy>();
    // The proxy receives the track's ID, not the index the script passed, so the index matters
    // only for this one lookup.
    if (proxy)
        proxy->Initialize(GetDocumentUID(), track->GetID());
    return proxy;
}

// A closed session raises, while an open session without a reference video returns null, so a
// script can tell the two apart.
zvscripting::ScriptObjectPtr MultitrackDocumentProxy::GetVideoClip()
{
    const boost::intrusive_ptr<hbe::VideoClip> reference = GetMultitrackDocumentSharedPtr(true)->GetReferenceVideoClip();
    if (!reference)
        return nullptr;
    const boost::intrusive_ptr<VideoClipProxy> proxy = zvscripting::factory::CreateObject<VideoClipProxy>();
    // The UID is that of the reference clip at the time of this call; a script asks again to get a
    // proxy for a reference set later.
    if (proxy)
        proxy->Initialize(GetDocumentUID(), -1, reference->GetUID());
    return proxy;
}

} // namespace hsc::dom
