/*
 * Backs a script collection that covers a multitrack document's audio tracks as one mixed list and
 * also offers three narrower views: clip tracks, bus tracks and the master track. Initialize binds
 * the base collection to the document's Guid, then creates the views and stores them. The property
 * getters registered in DefineObject return those stored objects without looking the document up
 * again, so Initialize has to run before the properties give anything useful.
 */
#include "Scripting/Multitrack/MixedAudioTrackCollection.h"

#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Multitrack/AudioTrackProxy.h"
#include "hbe/AudioTrackGroup.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::MixedAudioTrackProxyCollection);

namespace hsc::dom {

MixedAudioTrackProxyCollection::MixedAudioTrackProxyCollection() : AudioTrackProxyCollection(GetClassname()) {}

// Copies member by member, so the copy refers to the same clip, bus and master objects rather than
// to new ones.
MixedAudioTrackProxyCollection::MixedAudioTrackProxyCollection(const MixedAudioTrackProxyCollection& other) = default;

MixedAudioTrackProxyCollection::~MixedAudioTrackProxyCollection()
{
    masterTrack_.reset();
    busTracks_.reset();
    clipTracks_.reset();
}

const char* MixedAudioTrackProxyCollection::GetClassname() { return "MixedAudioTrackCollection"; }

const char* MixedAudioTrackProxyCollection::GetDescription()
{
    return "Collection of all audio tracks of the according multitrack document as a mixed collection consiting of "
           "audio clip tracks, audio bus tracks and the master track. If accessed by index then the index starts "
           "with audio clip tracks, followed by audio bus tracks and the master track as the last entry.";
}

void MixedAudioTrackProxyCollection::DefineObject()
{
    using namespace zvscripting;
    using T = MixedAudioTrackProxyCollection;
    DefineTrackCollectionItems<T>(true);
    definition::Items<T> items;
    // Both list properties are declared with the base collection's class name, because Initialize
    // creates plain AudioTrackProxyCollection objects for them, not further mixed collections.
    const PropertyType<ScriptObjectPtr> collection(AudioTrackProxyCollection::GetClassname());
    items.Property("audioClipTracks", collection, &T::GetAudioClipTrackCollection, kAccess_ScriptingThread,
                   "Collection of all audio clip tracks of the multitrack document.", nullptr);
    items.Property("audioBusTracks", collection, &T::GetAudioBusTrackCollection, kAccess_ScriptingThread,
                   "Collection of all audio bus tracks of the multitrack document.", nullptr);
    items.Property("masterTrack", PropertyType<ScriptObjectPtr>(AudioTrackProxy::GetClassname()),
                   &T::GetAudioMasterTrack, kAccess_ScriptingThread, "The master track of the multitrack document.",
                   nullptr);
}

void MixedAudioTrackProxyCollection::Initialize(zvcore::utility::Guid documentID)
{
    // The mixed list names no single track kind here; the two views below pass the kind they are
    // limited to.
    AudioTrackProxyCollection::Initialize(documentID, AudioTrackProxy::kTrackType_Unknown);
    if (const auto clipTracks = zvscripting::factory::CreateObject<AudioTrackProxyCollection>()) {
        clipTracks->Initialize(documentID, AudioTrackProxy::kTrackType_Clip);
        // Stored only after its own Initialize, so the member does not refer to a half-prepared
        // collection if that call throws.
        clipTracks_ = clipTracks;
    }
    if (const auto busTracks = zvscripting::factory::CreateObject<AudioTrackProxyCollection>()) {
        busTracks->Initialize(documentID, AudioTrackProxy::kTrackType_Bus);
        busTracks_ = busTracks;
    }
    // Only the master track needs the live track group, for its ID. Without a group the method
    // stops here, with the clip and bus views already in place and masterTrack_ untouched.
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = utility::GetAudioTrackGroup(documentID);
    if (!group)
        return;
    if (const auto master = zvscripting::factory::CreateObject<AudioTrackProxy>()) {
        master->Initialize(documentID, group->GetMasterTrack()->GetID());
        masterTrack_ = master;
    }
}

zvscripting::ScriptObjectPtr MixedAudioTrackProxyCollection::GetAudioClipTrackCollection() const { return clipTracks_; }

zvscripting::ScriptObjectPtr MixedAudioTrackProxyCollection::GetAudioBusTrackCollection() const { return busTracks_; }

// Null as long as no Initialize call has both found a track group and created the proxy, so
// callers have to allow for a missing master.
zvscripting::ScriptObjectPtr MixedAudioTrackProxyCollection::GetAudioMasterTrack() const { return masterTrack_; }

} // namespace hsc::dom
