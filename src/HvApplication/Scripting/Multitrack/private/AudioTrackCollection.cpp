/*
 * Gives scripts a view of one multitrack document's audio tracks, narrowed to one kind or spanning
 * clip tracks, buses and the master. Initialize stores the document ID and the kind and must run
 * first, because the other calls find the document and filter its tracks by them. Index, name and
 * add calls start on the calling thread, do their model work in a matching _UIThread method, and
 * turn the resulting track ID into a script object through CachedTrack. The model is looked up
 * again for each such call, so tracks that come or go in between are noticed.
 */
#include "Scripting/Multitrack/AudioTrackCollection.h"

#include <algorithm>
#include <iterator>

#include <boost/bind/bind.hpp>
#include <boost/signals2/connection.hpp>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Multitrack/AudioTrackProxy.h"
#include "Scripting/Multitrack/MixedAudioTrackCollection.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/scripting/AudioFormatObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioTrackProxyCollection);

namespace hsc::dom {

namespace {

using Track = AudioTrackProxy;
using TrackPtr = boost::intrusive_ptr<hbe::AudioTrack>;

// Unknown stands for a collection of every kind, so it passes this test and the two below.
bool HoldsClipTracks(int type) { return type == Track::kTrackType_Clip || type == Track::kTrackType_Unknown; }
bool HoldsBuses(int type) { return type == Track::kTrackType_Bus || type == Track::kTrackType_Unknown; }
bool HoldsMaster(int type) { return type == Track::kTrackType_Master || type == Track::kTrackType_Unknown; }

/// A bus of the group; the master, a bus too, is not one here.
bool IsPlainBus(const TrackPtr& track)
{
    // Both casts are needed, as the first alone succeeds for the master too. A null pointer fails
    // the first, so a track that is gone counts as no bus.
    return dynamic_cast<const hbe::BusTrack*>(track.get()) && !dynamic_cast<const hbe::MasterTrack*>(track.get());
}

/// The bus at the index among the group's buses; null outside them.
TrackPtr BusAt(const hbe::AudioTrackGroup& group, int index)
{
    if (index < 0 || index >= group.GetNumBusTracks())
        return nullptr;
    return *std::next(group.BusTrackBegin(), index);
}

} // namespace

AudioTrackProxyCollection::AudioTrackProxyCollection() : AudioTrackProxyCollection(GetClassname()) {}

AudioTrackProxyCollection::AudioTrackProxyCollection(const char* className) : HvScriptObject(className) {}

AudioTrackProxyCollection::AudioTrackProxyCollection(const AudioTrackProxyCollection& other) = default;

AudioTrackProxyCollection::~AudioTrackProxyCollection() = default;

const char* AudioTrackProxyCollection::GetClassname() { return "AudioTrackCollection"; }

const char* AudioTrackProxyCollection::GetDescription()
{
    return "Collection of audio tracks of the according multitrack document.";
}

void AudioTrackProxyCollection::DefineObject() { DefineTrackCollectionItems<AudioTrackProxyCollection>(false); }

// One item table serves both collection classes: T is the class being described, while the method
// pointers are those of AudioTrackProxyCollection. The flag decides whether the script's add takes
// a track type besides the layout.
template <class T>
void AudioTrackProxyCollection::DefineTrackCollectionItems(bool withTrackType)
{
    using namespace zvscripting;
    using C = AudioTrackProxyCollection;
    definition::Items<T> items;
    const char* const track = AudioTrackProxy::GetClassname();
    const char* const layout = zvmediatypes::scripting::AudioChannelLayoutObject::GetClassname();

    // Length and remove make no thread switch of their own, so they are registered for the main
    // thread. The index, name and add calls switch by themselves and can start on the scripting
    // thread.
    items.Length(&C::GetLength, kAccess_MainThreadChange, "Number of audio tracks.").Remarks(nullptr);
    items.Index(&C::GetByIndex, kAccess_ScriptingThread, "Returns an audio track by its index").Remarks(nullptr);
    items.Method("getAudioTrack", PropertyType<ScriptObjectPtr>(track), &C::GetByName, kAccess_ScriptingThread,
                 "Return audio track by its name", ParameterType<zvcore::UTF16String>("name"))
        .Remarks(nullptr);
    items.Method("remove", &C::Remove, kAccess_MainThreadChange, "Remove track",
                 ParameterType<ScriptObjectPtr>(track, "track"))
        .Remarks(nullptr);
    if (withTrackType)
        items.Method("add", PropertyType<ScriptObjectPtr>(track), &C::AddTrackType, kAccess_ScriptingThread,
                     "Add new track", ParameterType<ScriptObjectPtr>(layout, "layout"), ParameterType<int>("trackType"))
            .Remarks(nullptr);
    else
        items.Method("add", PropertyType<ScriptObjectPtr>(track), &C::AddTrack, kAccess_ScriptingThread,
                     "Add new track", ParameterType<ScriptObjectPtr>(layout, "layout"))
            .Remarks(nullptr);
}

// The template body is in this source file, so both versions are instantiated here for other
// sources to link against.
template void AudioTrackProxyCollection::DefineTrackCollectionItems<AudioTrackProxyCollection>(bool);
template void AudioTrackProxyCollection::DefineTrackCollectionItems<MixedAudioTrackProxyCollection>(bool);

void AudioTrackProxyCollection::Initialize(zvcore::utility::Guid documentID, int trackType)
{
    documentID_ = documentID;
    trackType_ = trackType;
}

int AudioTrackProxyCollection::GetLength() const
{
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = utility::GetAudioTrackGroup(documentID_);
    return group ? CountIn(*group) : 0;
}

// Adds up the parts the kind lets in. With 3 clip tracks and 2 buses, a collection of every kind
// gives 3 + 1 + 2 = 6 and a Bus collection 2. GetByIndex_UIThread relies on this sum to place the
// master last.
int AudioTrackProxyCollection::CountIn(const hbe::AudioTrackGroup& group) const
{
    int length = 0;
    if (HoldsClipTracks(trackType_))
        length += group.GetNumAudioClipTracks();
    if (HoldsMaster(trackType_))
        length += 1;
    if (HoldsBuses(trackType_))
        length += group.GetNumBusTracks();
    return length;
}

// A negative ID is GetByName_UIThread's sign for no match and gives null.
zvscripting::ScriptObjectPtr AudioTrackProxyCollection::CachedTrack(int trackID) const
{
    if (trackID < 0)
        return nullptr;
    return GetCreateCachedAudioTrack(documentID_, trackID);
}

zvscripting::ScriptObjectPtr AudioTrackProxyCollection::GetByIndex(int index) const
{
    if (index < 0 || index >= GetLength())
        return nullptr;
    // A lambda, not a bind: it fits in the function object, so the step costs no allocation and
    // the main thread reads no line of the heap for it.
    const TrackPtr track =
        CallFunctionOnUIThread<TrackPtr>([this, index] { return GetByIndex_UIThread(index); }, kUIThreadTimeout);
    return track ? CachedTrack(track->GetID()) : nullptr;
}

// Maps the index to clip tracks first, then buses, then the master. With 3 clip tracks and 2 buses
// in a collection of every kind, 0 to 2 are clip tracks, 3 and 4 buses and 5 the master.
TrackPtr AudioTrackProxyCollection::GetByIndex_UIThread(int index) const
{
    // The tracks may have changed since the caller's check, so the index is checked again against
    // the group as it is now.
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = utility::GetAudioTrackGroup(documentID_);
    if (!group || index < 0)
        return nullptr;
    const int clipTracks = group->GetNumAudioClipTracks();
    if (HoldsClipTracks(trackType_) && index < clipTracks)
        return *std::next(group->AudioClipTrackBegin(), index);
    // Counted from the group already in hand, not through GetLength, so the bound and the track
    // picked below come from the same group.
    const int length = CountIn(*group);
    if (index >= length)
        return nullptr;
    // This has to come before the bus lookup: with 3 clip tracks and 2 buses, index 5 would
    // otherwise be looked up as bus 2 and give null.
    if (HoldsMaster(trackType_) && index == length - 1)
        return group->GetMasterTrack();
    // Buses follow the clip tracks here, so the clip track count is taken off: index 4 with 3 clip
    // tracks is bus 1. A Bus collection needs no shift.
    if (trackType_ == Track::kTrackType_Unknown)
        return BusAt(*group, index - clipTracks);
    if (trackType_ == Track::kTrackType_Bus)
        return BusAt(*group, index);
    return nullptr;
}

zvscripting::ScriptObjectPtr AudioTrackProxyCollection::GetByName(const zvcore::UTF16String& name) const
{
    const int trackID = CallIntFunctionOnUIThread(
        boost::bind(&AudioTrackProxyCollection::GetByName_UIThread, this, name), kUIThreadTimeout);
    return CachedTrack(trackID);
}

// Searches the kinds held in the order master, clip tracks, buses; if two tracks share a name, the
// earlier one is returned. Names must match exactly, while the word for the master matches in any
// letter case.
int AudioTrackProxyCollection::GetByName_UIThread(const zvcore::UTF16String& name) const
{
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = utility::GetAudioTrackGroup(documentID_);
    if (!group)
        return -1;
    // The master answers to the word, never to its own name.
    if (HoldsMaster(trackType_) && zvcore::utility::LowerCase(name) == u"master")
        return group->GetMasterTrack()->GetID();
    if (HoldsClipTracks(trackType_))
        for (auto it = group->AudioClipTrackBegin(); it != group->AudioClipTrackEnd(); ++it)
            if ((*it)->GetName() == name)
                return (*it)->GetID();
    if (HoldsBuses(trackType_))
        for (auto it = group->BusTrackBegin(); it != group->BusTrackEnd(); ++it)
            if ((*it)->GetName() == name)
                return (*it)->GetID();
    return -1;
}

// In a collection of every kind this passes Unknown on and so gives null, as no kind can be
// derived from it.
zvscripting::ScriptObjectPtr AudioTrackProxyCollection::AddTrack(const zvscripting::ScriptObjectPtr& layout)
{
    return AddTrackType(layout, trackType_);
}

// A wrong layout object, an undecided kind or a layout that CheckAddTrack refuses gives null
// before the switch to the UI thread.
zvscripting::ScriptObjectPtr AudioTrackProxyCollection::AddTrackType(const zvscripting::ScriptObjectPtr& layout,
                                                                     int trackType)
{
    const boost::intrusive_ptr<app::MultitrackDocument> document = utility::GetMultitrackDocument(documentID_, true);
    const auto* layoutObject = dynamic_cast<const zvmediatypes::scripting::AudioChannelLayoutObject*>(layout.get());
    if (!layoutObject)
        return nullptr;
    if (trackType_ == Track::kTrackType_Unknown && trackType == Track::kTrackType_Unknown)
        return nullptr;
    const zvmediatypes::AudioChannelLayout channels = layoutObject->GetAudioChannelLayout();
    if (!app::utility::CheckAddTrack(channels))
        return nullptr;
    const TrackPtr track = CallFunctionOnUIThread<TrackPtr>(
        [this, &document, &channels, trackType] { return AddTrackType_UIThread(document, channels, trackType); },
        kUIThreadTimeout);
    return track ? CachedTrack(track->GetID()) : nullptr;
}

TrackPtr AudioTrackProxyCollection::AddTrackType_UIThread(const boost::intrusive_ptr<app::MultitrackDocument>& document,
                                                          const zvmediatypes::AudioChannelLayout& channels,
                                                          int trackType) const
{
    if (channels.empty() || !document)
        return nullptr;
    if (trackType_ == Track::kTrackType_Unknown && trackType == Track::kTrackType_Unknown)
        return nullptr;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document->GetMultitrackSequence();
    if (!sequence)
        return nullptr;
    // A named kind wins, and Unknown falls back to the collection's: Unknown in a Bus collection
    // adds a bus. Master matches neither branch below, so the result stays null.
    const int type = trackType == Track::kTrackType_Unknown ? trackType_ : trackType;
    const int position = document->GetTrackInsertionPosition();
    if (position < 0)
        return nullptr;
    // The insertion announces the track it adds; the last one announced is the result.
    TrackPtr added;
    if (type == Track::kTrackType_Clip) {
        // The connection has to be made before the insertion, or the signal would be missed. It is
        // scoped, so the slot, which refers to a local variable, is cut off when the branch ends.
        const boost::signals2::scoped_connection capture = sequence->GetAudioClipTrackAddedSignal().connect(
            [&added](boost::intrusive_ptr<hbe::AudioClipTrack> track) { added = std::move(track); });
        document->InsertAudioClipTrack(position, channels);
    } else if (type == Track::kTrackType_Bus) {
        const boost::signals2::scoped_connection capture = sequence->GetBusTrackAddedSignal().connect(
            [&added](boost::intrusive_ptr<hbe::BusTrack> bus) { added = std::move(bus); });
        document->InsertBusTrack(position, channels);
    }
    return added;
}

// Removes a clip track or a bus of this document, whatever kind the collection holds; the master
// is refused with false.
bool AudioTrackProxyCollection::Remove(const zvscripting::ScriptObjectPtr& track)
{
    const boost::intrusive_ptr<app::MultitrackDocument> document = utility::GetMultitrackDocument(documentID_, true);
    auto* proxy = dynamic_cast<AudioTrackProxy*>(track.get());
    // A track of another session: this session's history must not hold its removal.
    if (!proxy || proxy->GetDocumentUID() != documentID_)
        return false;
    // Null if the track is gone, and the proxy is then invalidated. Null fails both tests below,
    // so the result is false.
    const TrackPtr live = proxy->GetAudioTrack(true);
    if (const auto clipTrack = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(live)) {
        document->RemoveAudioClipTrack(clipTrack);
        return true;
    }
    if (IsPlainBus(live)) {
        document->RemoveBusTrack(boost::static_pointer_cast<hbe::BusTrack>(live));
        return true;
    }
    return false;
}

// Separate objects are equal if they show the same kind of the same document. Null or an object of
// another class gives false.
bool AudioTrackProxyCollection::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* collection = dynamic_cast<const AudioTrackProxyCollection*>(other.get());
    return collection && collection->documentID_ == documentID_ && collection->trackType_ == trackType_;
}

} // namespace hsc::dom
