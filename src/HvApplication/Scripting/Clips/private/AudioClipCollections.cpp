/*
 * Gives scripts the audio clips of one track, and the selected audio clips of a session, as
 * collections with a length, an index, "add" and "remove". The objects hold only a document ID and
 * a track ID; members that need the model look up the live session, track or selection manager at
 * the call, so no clip is kept alive in between. Indexing and adding start on the scripting thread
 * and pass to the main thread, where a _UIThread method does the work. The selection class builds
 * on the track class and reads track ID -1 as the whole session, another ID as a filter on that
 * track.
 */
#include "Scripting/Clips/AudioClipCollection.h"
#include "Scripting/Clips/AudioClipSelectionCollection.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Document/Document.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Wave/AudioChannelGroup.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioClipProxyCollection);
HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioClipSelectionCollection);

namespace hsc::dom {

namespace {

using ClipPtr = boost::intrusive_ptr<hbe::Clip>;

/// The clip an "AudioClip" object names, looked for in `documentID` only; null for another object.
boost::intrusive_ptr<hbe::AudioClip> ClipOfObject(const zvscripting::ScriptObjectPtr& object,
                                                  const zvcore::utility::Guid& documentID)
{
    // The cast gives null for a null object as well as for one of another class, so callers need
    // no test of their own before asking.
    const auto* proxy = dynamic_cast<const AudioClipProxy*>(object.get());
    return proxy ? utility::GetAudioClip(documentID, proxy->GetTrackID(), proxy->GetClipID()) : nullptr;
}

/// The whole document as an insertion's source range.
constexpr int64_t kWholeLength = std::numeric_limits<int64_t>::max();

} // namespace

// --- the clips of a track

AudioClipProxyCollection::AudioClipProxyCollection() : AudioClipProxyCollection(GetClassname()) {}

// Lets the selection collection hand its own class name to the script base. The IDs are of no use
// until Initialize has run.
AudioClipProxyCollection::AudioClipProxyCollection(const char* className) : HvScriptObject(className) {}

// A copy shares no connection: the original's disconnects with it.
AudioClipProxyCollection::AudioClipProxyCollection(const AudioClipProxyCollection& other)
    : HvScriptObject(other), documentID_(other.documentID_), trackID_(other.trackID_)
{
}

AudioClipProxyCollection::~AudioClipProxyCollection() = default;

const char* AudioClipProxyCollection::GetClassname() { return "AudioClipCollection"; }

const char* AudioClipProxyCollection::GetDescription() { return "Collection of audio clips of the according audio track."; }

// Defines the items both collections share, under the class T that is being published. The member
// pointers are those of the track class, so the selection's own versions are reached only through
// virtual dispatch: a member added here must be virtual if the selection is to answer it
// differently.
template <class T>
void AudioClipProxyCollection::DefineCollectionItems(bool selection)
{
    using namespace zvscripting;
    using C = AudioClipProxyCollection;
    definition::Items<T> items;
    // The object parameters take any object: the members sort them by class themselves, and the
    // track's "add" takes document objects as well.
    items.Length(&C::GetLength, kAccess_MainThreadChange, "Number of audio clips.").Remarks(nullptr);
    items.Index(&C::GetByIndex, kAccess_ScriptingThread, "Returns an audio clip by its index").Remarks(nullptr);
    // The two "add" items differ in more than their text. The selection takes a clip alone, while
    // the track also takes a routing, and the empty Routing passed here is what Add_UIThread reads
    // as no routing asked for.
    if (selection)
        items.Method("add", PropertyType<ScriptObjectPtr>(), &C::Add, kAccess_ScriptingThread, "Add clip to the selection.",
                     ParameterType<ScriptObjectPtr>("audioClip"))
            .Remarks(nullptr);
    else
        items.Method("add", PropertyType<ScriptObjectPtr>(), &C::AddWithSrcChannelMap, kAccess_ScriptingThread,
                     "Add new clip to the track based on the passed in document or move the passed in clip to this "
                     "track.",
                     ParameterType<ScriptObjectPtr>("audioClip"), ParameterType<Routing>(Routing(), "sourceChannelRouting"))
            .Remarks(nullptr);
    items.Method("remove", &C::Remove, kAccess_MainThreadChange,
                 selection ? "Remove clip from the selection." : "Remove clip from this track.",
                 ParameterType<ScriptObjectPtr>("audioClip"))
        .Remarks(nullptr);
}

// The template's body is in this source file, so a class published from another file needs its own
// instantiation line here or it fails to link.
template void AudioClipProxyCollection::DefineCollectionItems<AudioClipProxyCollection>(bool);
template void AudioClipProxyCollection::DefineCollectionItems<AudioClipSelectionCollection>(bool);

void AudioClipProxyCollection::DefineObject() { DefineCollectionItems<AudioClipProxyCollection>(false); }

// Stores the IDs and looks nothing up, so an unknown document or track shows only at the first
// call that needs it.
void AudioClipProxyCollection::Initialize(zvcore::utility::Guid documentID, int trackID)
{
    documentID_ = documentID;
    trackID_ = trackID;
}

// Two objects made separately for the same document and track are equal. A null `other` gives
// false, as the cast then yields null.
bool AudioClipProxyCollection::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* collection = dynamic_cast<const AudioClipProxyCollection*>(other.get());
    return collection && collection->documentID_ == documentID_ && collection->trackID_ == trackID_;
}

boost::intrusive_ptr<hbe::AudioClipTrack> AudioClipProxyCollection::GetTrack() const
{
    return utility::GetAudioClipTrack(documentID_, trackID_);
}

// Wraps a clip for the script, or passes null on when there is none. The track ID is a parameter
// because the collection's own may be -1, which names no track.
zvscripting::ScriptObjectPtr AudioClipProxyCollection::CachedClip(const ClipPtr& clip, int trackID) const
{
    return clip ? GetCreateCachedAudioClip(documentID_, trackID, utility::GetAudioClipID(clip)) : nullptr;
}

// A track that is gone raises the invalid-object error and is not reported as empty. The count is
// capped at 2147483647, since a larger one would not fit the int the script gets.
int AudioClipProxyCollection::GetLength() const
{
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = GetTrack();
    if (!track)
        ThrowInvalidObject(true);
    return int(std::min<size_t>(track->Count(), size_t(std::numeric_limits<int>::max())));
}

// Main-thread half of GetByIndex. The sign is tested before the cast to size_t, where -1 would
// turn into a huge index. A null from ClipAt is taken as an index past the end: with three clips,
// 0 to 2 give a clip and 3 raises the index error.
ClipPtr AudioClipProxyCollection::GetByIndex_UIThread(int index) const
{
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = GetTrack();
    if (!track)
        ThrowInvalidObject(true);
    ClipPtr clip = index < 0 ? nullptr : track->ClipAt(size_t(index));
    if (!clip)
        Throw(kException_IndexOutOfRange);
    return clip;
}

// Finds the clip on the main thread, then wraps it back on the calling thread. The lambda holds a
// counted pointer to this object and its own copy of the index, so it needs nothing from this
// call's stack whenever it runs.
zvscripting::ScriptObjectPtr AudioClipProxyCollection::GetByIndex(int index)
{
    const boost::intrusive_ptr<const AudioClipProxyCollection> self(this);
    const ClipPtr clip =
        CallClipFunctionOnUIThread([self, index] { return self->GetByIndex_UIThread(index); }, kUIThreadTimeout);
    return CachedClip(clip, trackID_);
}

// The track's "add". The object and the routing are captured by value for the same reason as in
// GetByIndex. Null from the main thread means nothing was added, and the script gets null too.
zvscripting::ScriptObjectPtr AudioClipProxyCollection::AddWithSrcChannelMap(const zvscripting::ScriptObjectPtr& audioClip,
                                                                            const Routing& sourceChannelRouting)
{
    const boost::intrusive_ptr<AudioClipProxyCollection> self(this);
    const ClipPtr clip = CallClipFunctionOnUIThread(
        [self, audioClip, sourceChannelRouting] { return self->Add_UIThread(audioClip, sourceChannelRouting); },
        kUIThreadTimeout);
    return CachedClip(clip, trackID_);
}

// Sorts the object by class: an "AudioClip" from another track is moved here, a document object is
// inserted as a new clip, and anything else gives null. The routing counts for documents only; a
// moved clip keeps its channels and the argument is not read.
ClipPtr AudioClipProxyCollection::Add_UIThread(const zvscripting::ScriptObjectPtr& audioClip,
                                               const Routing& sourceChannelRouting)
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = utility::GetMultitrackDocument(documentID_, true);
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = GetTrack();
    // Without this track nothing is done: the move would take the clip's own track instead.
    if (!session || !track)
        return nullptr;
    if (const auto* proxy = dynamic_cast<const AudioClipProxy*>(audioClip.get())) {
        // A clip already on this track is not moved, and the script gets null, not the clip.
        if (proxy->GetTrackID() == trackID_)
            return nullptr;
        const boost::intrusive_ptr<hbe::AudioClip> clip = ClipOfObject(audioClip, documentID_);
        return app::utility::MoveAudioClip(session, clip, track, 0) ? clip : nullptr;
    }
    const auto* documentObject = dynamic_cast<const DocumentProxy*>(audioClip.get());
    if (!documentObject)
        return nullptr;
    const boost::intrusive_ptr<app::Document> document = documentObject->GetDocumentSharedPtr(true);
    if (!document)
        return nullptr;
    const app::utility::DocumentList documents{document};
    app::utility::DocumentList mismatched;
    // Only the kInsertDocuments_Nothing flag stops the add. Documents the check lists in
    // `mismatched` do not, as that list is not read here.
    if (app::utility::CheckInsertDocuments(session, documents, mismatched).Has(app::utility::kInsertDocuments_Nothing))
        return nullptr;
    app::utility::InsertedClips inserted;
    if (sourceChannelRouting.empty()) {
        inserted = app::utility::InsertDocuments(session, documents, track, 0, false, 0, kWholeLength, false, false, true);
    } else {
        // A routing needs channels to name, so a document of another kind is refused here, though
        // with an empty routing it goes to InsertDocuments above.
        const boost::intrusive_ptr<app::WaveDocument> wave = boost::dynamic_pointer_cast<app::WaveDocument>(document);
        if (!wave)
            return nullptr;
        const int64_t channels = wave->GetChannelCount();
        // Checked before anything is made: each entry a channel of the document, none twice.
        if (sourceChannelRouting.size() > size_t(std::max<int64_t>(0, channels)))
            return nullptr;
        // The list keeps the script's order. For a document of 2 channels, {1, 0} passes and gives
        // the list 1, 0; {0, 0} fails on its second entry, {2} on the range, and {0, 1, 0} already
        // on its size. A shorter routing such as {1} is accepted.
        app::AudioChannelGroup::ChannelList list;
        for (const int entry : sourceChannelRouting) {
            if (entry < 0 || entry >= channels || std::find(list.begin(), list.end(), uint64_t(entry)) != list.end())
                return nullptr;
            list.push_back(uint64_t(entry));
        }
        const boost::intrusive_ptr<app::AudioChannelGroup> group(new app::AudioChannelGroup(wave, list));
        inserted = app::utility::InsertAudioChannelGroups(session, {group}, track, 0, false, 0, kWholeLength, false,
                                                          false, true);
    }
    // The insertion returns its clips keyed by source document, so a document missing from the map
    // means no clip was made for it.
    const auto found = inserted.find(document);
    return found == inserted.end() ? nullptr : found->second;
}

// Not the track's "add", which is published through AddWithSrcChannelMap. It adds nothing and is
// there for the selection collection to replace.
zvscripting::ScriptObjectPtr AudioClipProxyCollection::Add(const zvscripting::ScriptObjectPtr&) { return nullptr; }

// Takes a clip off the track. An object of another class, or a clip whose object names another
// track, gives false before the session is touched.
bool AudioClipProxyCollection::Remove(const zvscripting::ScriptObjectPtr& audioClip)
{
    const auto* proxy = dynamic_cast<const AudioClipProxy*>(audioClip.get());
    if (!proxy || proxy->GetTrackID() != trackID_)
        return false;
    const boost::intrusive_ptr<app::MultitrackDocument> session = utility::GetMultitrackDocument(documentID_, true);
    const boost::intrusive_ptr<hbe::AudioClip> clip = ClipOfObject(audioClip, documentID_);
    // A clip that can no longer be found is already off the track, so this counts as success.
    if (!session || !clip)
        return true;
    // The result comes from looking the clip up afterwards, not from this call: a negative track
    // ID means the clip is on no track, which gives true.
    session->RemoveClips({clip}, false);
    // A clip armed for recording stays in the session.
    return utility::FindClipTrack(documentID_, clip) < 0;
}

// --- the selected clips

AudioClipSelectionCollection::AudioClipSelectionCollection() : AudioClipProxyCollection(GetClassname()) {}

AudioClipSelectionCollection::AudioClipSelectionCollection(const AudioClipSelectionCollection& other) = default;

AudioClipSelectionCollection::~AudioClipSelectionCollection() = default;

const char* AudioClipSelectionCollection::GetClassname() { return "AudioClipSelectionCollection"; }

const char* AudioClipSelectionCollection::GetDescription() { return "Collection of selected audio clips."; }

// Publishes the shared items with the selection's texts and adds "clear", which the track's
// collection does not have.
void AudioClipSelectionCollection::DefineObject()
{
    using namespace zvscripting;
    using T = AudioClipSelectionCollection;
    DefineCollectionItems<T>(true);
    definition::Items<T> items;
    items.Method("clear", &T::RemoveAll, kAccess_MainThreadChange, "Clear the selection").Remarks(nullptr);
}

// The selection of the whole session: -1 switches off the track filter in the members below.
void AudioClipSelectionCollection::Initialize(zvcore::utility::Guid documentID)
{
    AudioClipProxyCollection::Initialize(documentID, -1);
}

void AudioClipSelectionCollection::Initialize(zvcore::utility::Guid documentID, int trackID)
{
    AudioClipProxyCollection::Initialize(documentID, trackID);
}

// Appends the selected audio clips to `clips` in the selection's order, without clearing it first.
// False means there is no selection manager; an unknown track gives true and adds nothing. With a
// clip on track 5, a video clip and a clip on track 7 selected, -1 gives the two audio clips, 7
// gives the last one, and an ID no track has gives none.
bool AudioClipSelectionCollection::GetSelectedClips(std::vector<ClipPtr>& clips, const zvcore::utility::Guid& documentID,
                                                    int trackID)
{
    const auto manager = utility::GetClipSelectionManager(documentID);
    if (!manager)
        return false;
    boost::intrusive_ptr<hbe::AudioClipTrack> track;
    if (trackID != -1) {
        track = utility::GetAudioClipTrack(documentID, trackID);
        if (!track)
            return true;
    }
    // Audio clips only: a selected video clip is on no audio clip track.
    for (const ClipPtr& clip : manager->GetSelection())
        if (dynamic_cast<const hbe::AudioClip*>(clip.get()) && (!track || track->FindClip(clip)))
            clips.push_back(clip);
    return true;
}

// Unlike the track's collection, a track that is gone gives 0 here; the error is raised only when
// the session has no selection manager.
int AudioClipSelectionCollection::GetLength() const
{
    std::vector<ClipPtr> clips;
    if (!GetSelectedClips(clips, GetDocumentUID(), GetTrackID()))
        ThrowInvalidObject(true);
    return int(std::min<size_t>(clips.size(), size_t(std::numeric_limits<int>::max())));
}

// The index counts the filtered list, not the raw selection: with a video clip selected first and
// an audio clip second, index 0 is the audio clip. The list is built again on each call, so an
// index can mean another clip once the selection has changed.
ClipPtr AudioClipSelectionCollection::GetByIndex_UIThread(int index) const
{
    std::vector<ClipPtr> clips;
    if (!GetSelectedClips(clips, GetDocumentUID(), GetTrackID()))
        ThrowInvalidObject(true);
    if (index < 0 || size_t(index) >= clips.size())
        Throw(kException_IndexOutOfRange);
    return clips[size_t(index)];
}

zvscripting::ScriptObjectPtr AudioClipSelectionCollection::GetByIndex(int index)
{
    const boost::intrusive_ptr<const AudioClipSelectionCollection> self(this);
    const ClipPtr clip =
        CallClipFunctionOnUIThread([self, index] { return self->GetByIndex_UIThread(index); }, kUIThreadTimeout);
    // The wrapped object needs a real track ID to find its clip, so for the whole session the
    // clip's own track is looked up.
    const int trackID = GetTrackID() == -1 ? utility::FindClipTrack(GetDocumentUID(), clip) : GetTrackID();
    return CachedClip(clip, trackID);
}

// Hands back the object the script passed in, so no wrapping follows the main-thread call.
zvscripting::ScriptObjectPtr AudioClipSelectionCollection::Add(const zvscripting::ScriptObjectPtr& audioClip)
{
    const boost::intrusive_ptr<AudioClipSelectionCollection> self(this);
    return CallScriptObjectFunctionOnUIThread([self, audioClip] { return self->Add_UIThread(audioClip); },
                                              kUIThreadTimeout);
}

// Null means refused: not an audio clip found in this session, not on the filter's track, or no
// selection manager. A clip that was selected before counts as added and gives its object back.
zvscripting::ScriptObjectPtr AudioClipSelectionCollection::Add_UIThread(const zvscripting::ScriptObjectPtr& audioClip)
{
    const boost::intrusive_ptr<hbe::AudioClip> clip = ClipOfObject(audioClip, GetDocumentUID());
    if (!clip)
        return nullptr;
    if (GetTrackID() != -1) {
        const boost::intrusive_ptr<hbe::AudioClipTrack> track = GetTrack();
        if (!track || !track->FindClip(clip))
            return nullptr;
    }
    const auto manager = utility::GetClipSelectionManager(GetDocumentUID());
    if (!manager)
        return nullptr;
    // Appended, the focus left where it is (an adding SelectItem would make the clip the focus, the
    // first of the order); a clip already selected keeps its place.
    if (!manager->IsSelected(clip)) {
        std::vector<ClipPtr> selection = manager->GetSelection();
        selection.push_back(clip);
        manager->ReplaceSelection(selection, true);
    }
    return audioClip;
}

// With a track filter, a clip that is not selected on that track gives false. Without one, no such
// test is made, so a clip of the session that was not selected gives true as well.
bool AudioClipSelectionCollection::Remove(const zvscripting::ScriptObjectPtr& audioClip)
{
    const boost::intrusive_ptr<hbe::AudioClip> clip = ClipOfObject(audioClip, GetDocumentUID());
    if (!clip)
        return false;
    if (GetTrackID() != -1) {
        // When GetSelectedClips fails there is no manager, and the test below then returns false.
        std::vector<ClipPtr> clips;
        if (GetSelectedClips(clips, GetDocumentUID(), GetTrackID()) &&
            std::find(clips.begin(), clips.end(), ClipPtr(clip)) == clips.end())
            return false;
    }
    const auto manager = utility::GetClipSelectionManager(GetDocumentUID());
    if (!manager)
        return false;
    manager->DeselectItem(clip);
    return true;
}

// Clears only what this collection shows: selected video clips stay selected, and so do clips on
// other tracks when a filter is set. An empty list is a success and leaves the manager alone.
bool AudioClipSelectionCollection::RemoveAll()
{
    std::vector<ClipPtr> clips;
    if (!GetSelectedClips(clips, GetDocumentUID(), GetTrackID()))
        return false;
    const auto manager = utility::GetClipSelectionManager(GetDocumentUID());
    if (!manager)
        return false;
    if (!clips.empty())
        manager->DeselectItems(clips);
    return true;
}

// Binds a clip object to this collection's document. The caller names the track, since the
// collection's own ID may be -1; an object of another class is left as it is.
void AudioClipSelectionCollection::OnInitializeAudioClipProxy(int trackID, const zvcore::utility::Guid& clipID,
                                                              zvscripting::ScriptObjectPtr& object) const
{
    if (auto* proxy = dynamic_cast<AudioClipProxy*>(object.get()))
        proxy->Initialize(GetDocumentUID(), trackID, clipID);
}

} // namespace hsc::dom
