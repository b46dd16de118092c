/*
 * Turns the identifiers a script object carries (document Guid, track ID, clip Guid, effect Guid)
 * into live model objects, and turns documents into the script objects that stand for them. The
 * lookups build on one another: document, track group, track, clip, and from there an effect rack
 * or component. A null at one step passes down as a null result, while throwIfMissing, which the
 * wave document rack lookup sets, raises a script exception instead. In the other direction a
 * proxy class is chosen by the document's kind, and the proxy is kept in the shared document
 * cache.
 */
#include "Scripting/Application/ModelResolution.h"

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/MultitrackAsset.h"
#include "Asset/WaveAsset.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/VideoDocument.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/scripting/HvScriptObject.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace hsc::dom::utility {

namespace {

// With throwIfMissing set, an unknown id and a document of another kind end in the same
// kException_NoDocument. Without it both give null, so the caller cannot tell them apart.
template <class Kind>
boost::intrusive_ptr<Kind> GetDocumentOfKind(const zvcore::utility::Guid& id, bool throwIfMissing)
{
    boost::intrusive_ptr<Kind> document = boost::dynamic_pointer_cast<Kind>(GetDocument(id, throwIfMissing));
    // An unknown id has already thrown inside GetDocument when throwIfMissing is set, so this
    // throw is for a document that exists but fails the cast.
    if (!document && throwIfMissing)
        HvScriptObject::Throw(HvScriptObject::kException_NoDocument);
    return document;
}

/// The kinds whose documents have a script class of their own, tried in this order.
struct ProxyKind {
    // Serves both as the key of the definition lookup and as the name handed to the object
    // factory.
    const char* className;
    bool (*isOfKind)(app::Document&);
};

// Casts a pointer, not a reference, so a mismatch yields null instead of std::bad_cast.
template <class Kind>
bool IsOfKind(app::Document& document)
{
    return dynamic_cast<Kind*>(&document) != nullptr;
}

const ProxyKind kProxyKinds[] = {
    {"WaveDocument", &IsOfKind<app::WaveDocument>},
    {"MultitrackDocument", &IsOfKind<app::MultitrackDocument>},
    {"VideoDocument", &IsOfKind<app::VideoDocument>},
};

/// A new object of the class, when it is a document class the run may publish.
boost::intrusive_ptr<DocumentProxy> MakePublishedProxy(const char* className, bool ignoreExclusion)
{
    // The definition is looked up first: a class without one returns null before the factory is
    // asked to make it.
    const zvscripting::DefinitionPtr definition =
        zvscripting::definition::ScriptDefinitions::GetInstance().GetScriptObjectDefinition(className);
    if (!definition)
        return nullptr;
    // A null for an excluded class makes CreateDocumentProxy fall back to the base class, so the
    // document still gets a script object.
    if (definition->GetObjectFlags().HasAny(zvscripting::kObjectFlag_Excluded) && !ignoreExclusion)
        return nullptr;
    const zvscripting::ScriptObjectPtr made = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject(className);
    // made holds the object until the new pointer has taken its own reference. An object that is
    // not a DocumentProxy turns into null here and is let go with made.
    return boost::intrusive_ptr<DocumentProxy>(dynamic_cast<DocumentProxy*>(made.get()));
}

} // namespace

boost::intrusive_ptr<app::Document> GetDocument(const zvcore::utility::Guid& id, bool throwIfMissing)
{
    boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().FindDocumentFromUniqueID(id);
    if (!document && throwIfMissing)
        HvScriptObject::Throw(HvScriptObject::kException_NoDocument);
    return document;
}

boost::intrusive_ptr<app::WaveDocument> GetWaveDocument(const zvcore::utility::Guid& id, bool throwIfMissing)
{
    return GetDocumentOfKind<app::WaveDocument>(id, throwIfMissing);
}

boost::intrusive_ptr<app::MultitrackDocument> GetMultitrackDocument(const zvcore::utility::Guid& id,
                                                                    bool throwIfMissing)
{
    return GetDocumentOfKind<app::MultitrackDocument>(id, throwIfMissing);
}

// Passes false for throwIfMissing, so an unknown id or a document that is not a session gives
// null. The track, clip and descriptor lookups below inherit that: they report a missing document
// as null, not as an exception.
boost::intrusive_ptr<hbe::AudioTrackGroup> GetAudioTrackGroup(const zvcore::utility::Guid& id)
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetMultitrackDocument(id, false);
    const boost::intrusive_ptr<app::MultitrackAsset> asset = session ? session->GetMultitrackAsset() : nullptr;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = asset ? asset->GetMultitrackSequence() : nullptr;
    return sequence ? sequence->GetAudioTrackGroup() : nullptr;
}

// trackID is matched against the track's own ID; it is not a position in the group.
boost::intrusive_ptr<hbe::AudioTrack> GetAudioTrack(const zvcore::utility::Guid& id, int trackID)
{
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = GetAudioTrackGroup(id);
    return group ? group->GetAudioTrackFromID(trackID) : nullptr;
}

// The cast passes null through, so a missing track and a track that is not a clip track look the
// same to the caller.
boost::intrusive_ptr<hbe::AudioClipTrack> GetAudioClipTrack(const zvcore::utility::Guid& id, int trackID)
{
    return boost::dynamic_pointer_cast<hbe::AudioClipTrack>(GetAudioTrack(id, trackID));
}

boost::intrusive_ptr<hbe::AudioClip> GetAudioClip(const zvcore::utility::Guid& id, int trackID,
                                                  const zvcore::utility::Guid& clipID)
{
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = GetAudioClipTrack(id, trackID);
    // GetAudioClipID is the clip's own identifier, which the track indexes.
    return track ? boost::dynamic_pointer_cast<hbe::AudioClip>(track->FindClipByUID(clipID)) : nullptr;
}

boost::intrusive_ptr<hbe::AudioClip> GetAudioClipForDescriptor(const ClipDescriptor& descriptor)
{
    return GetAudioClip(descriptor.documentID, descriptor.trackID, descriptor.clipID);
}

// Finds a clip even when trackID is out of date. With trackID 3 and the clip now on track 5,
// GetAudioClip returns null for track 3, the loop skips 3 and finds the clip on 5. The caller gets
// the clip but is not told that the track differs.
boost::intrusive_ptr<hbe::AudioClip> FindAudioClip(const zvcore::utility::Guid& id, int trackID,
                                                   const zvcore::utility::Guid& clipID)
{
    if (boost::intrusive_ptr<hbe::AudioClip> clip = GetAudioClip(id, trackID, clipID))
        return clip;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = GetAudioTrackGroup(id);
    // A nil clip Guid ends the search here instead of being compared on the remaining tracks.
    if (!group || clipID.IsNil())
        return nullptr;
    // The track named by trackID was searched above, so it is passed over, as are null entries.
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        if (*track && (*track)->GetID() != trackID)
            if (auto clip = boost::dynamic_pointer_cast<hbe::AudioClip>((*track)->FindClipByUID(clipID)))
                return clip;
    return nullptr;
}

// Returns -1 both when there is no track group and when no track holds the clip.
// CreateClipDescriptor relies on that negative value to detect failure.
int FindClipTrack(const zvcore::utility::Guid& id, const boost::intrusive_ptr<hbe::Clip>& clip)
{
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = GetAudioTrackGroup(id);
    if (!group)
        return -1;
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        if (*track && (*track)->FindClip(clip))
            return (*track)->GetID();
    return -1;
}

// Leaves out untouched on failure, so a caller must check the result before reading it. A clip
// that is on no track of the session, or that has a nil identifier, cannot be described.
bool CreateClipDescriptor(const boost::intrusive_ptr<hbe::Clip>& clip, const zvcore::utility::Guid& id,
                          ClipDescriptor& out)
{
    const int trackID = FindClipTrack(id, clip);
    const zvcore::utility::Guid clipID = GetAudioClipID(clip);
    if (trackID < 0 || clipID.IsNil())
        return false;
    // The order is clip, track, document. The first and last are both Guids, so swapping them
    // would still compile.
    out = {clipID, trackID, id};
    return true;
}

boost::intrusive_ptr<app::utility::SelectionManager<boost::intrusive_ptr<hbe::Clip>>>
GetClipSelectionManager(const zvcore::utility::Guid& id)
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetMultitrackDocument(id, false);
    return session ? session->GetClipSelectionManager() : nullptr;
}

// The pair of trackID and clipID selects the owner of the rack: trackID -1 means the wave document
// and clipID is ignored, a nil clipID means the track, and otherwise the clip owns it. For
// example, (id, 4, nil) gives the rack of track 4.
boost::intrusive_ptr<hbe::AudioHvCompRack> GetEffectRack(const zvcore::utility::Guid& id, int trackID,
                                                         const zvcore::utility::Guid& clipID)
{
    if (trackID == -1) {
        // This branch throws when the document is missing or is not a wave document; the track and
        // clip branches return null in that case.
        const boost::intrusive_ptr<app::WaveDocument> document = GetWaveDocument(id, true);
        const boost::intrusive_ptr<app::WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
        const auto sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
        return sequence ? sequence->GetAudioHvCompRack() : nullptr;
    }
    if (clipID.IsNil()) {
        const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(id, trackID);
        return track ? track->GetAudioHvCompRack() : nullptr;
    }
    // FindAudioClip, not GetAudioClip, so the rack is still found after the clip has moved to
    // another track.
    const boost::intrusive_ptr<hbe::AudioClip> clip = FindAudioClip(id, trackID, clipID);
    return clip ? clip->GetAudioHvCompRack() : nullptr;
}

// Walks the components of the rack that GetEffectRack selects and returns the first whose Guid
// matches. Since it goes through that method, trackID -1 with an unknown document throws here as
// well.
boost::intrusive_ptr<hbe::AudioComponent> GetRackEffect(const zvcore::utility::Guid& effect,
                                                        const zvcore::utility::Guid& id, int trackID,
                                                        const zvcore::utility::Guid& clipID)
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = GetEffectRack(id, trackID, clipID);
    if (!rack)
        return nullptr;
    std::vector<boost::intrusive_ptr<hbe::AudioComponent>> components;
    rack->GetComponents(components);
    for (const boost::intrusive_ptr<hbe::AudioComponent>& component : components)
        if (component->GetGuid() == effect)
            return component;
    return nullptr;
}

// Uses the same track and clip selection as GetEffectRack, but trackID -1 gives null: components
// are looked up by slot on tracks and clips, not on wave documents.
boost::intrusive_ptr<hbe::AudioComponent> GetAudioComponentByID(const hbe::ComponentSlot& slot,
                                                                const zvcore::utility::Guid& id, int trackID,
                                                                const zvcore::utility::Guid& clipID)
{
    if (trackID == -1)
        return nullptr;
    if (clipID.IsNil()) {
        const boost::intrusive_ptr<hbe::AudioTrack> track = GetAudioTrack(id, trackID);
        return track ? track->GetComponent(slot) : nullptr;
    }
    const boost::intrusive_ptr<hbe::AudioClip> clip = FindAudioClip(id, trackID, clipID);
    return clip ? clip->GetComponent(slot) : nullptr;
}

// Gives an empty string when the document, its asset or the asset's specifier is missing.
zvcore::UTF16String GetDocumentPath(const boost::intrusive_ptr<app::Document>& document)
{
    const boost::intrusive_ptr<app::Asset> asset = document ? document->GetAsset() : nullptr;
    const boost::intrusive_ptr<app::AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    return specifier ? specifier->GetPath() : zvcore::UTF16String();
}

// Picks the class from kProxyKinds and falls back to DocumentProxy, so the kind of document alone
// does not make this fail. Each call makes a new object; GetCreateCachedDocumentProxy is the one
// that reuses them.
zvscripting::ScriptObjectPtr CreateDocumentProxy(boost::intrusive_ptr<app::Document> document)
{
    if (!document)
        return nullptr;
    const bool ignoreExclusion = zvscripting::GetIgnoreDOMExcludeFlag();
    boost::intrusive_ptr<DocumentProxy> proxy;
    for (const ProxyKind& kind : kProxyKinds) {
        // The loop stops at a proxy, not at a matching kind: if the class is unregistered or
        // excluded, the later kinds are still tried.
        if (kind.isOfKind(*document))
            proxy = MakePublishedProxy(kind.className, ignoreExclusion);
        if (proxy)
            break;
    }
    // Until a kind's class is registered, and for every other document: the base class.
    if (!proxy)
        proxy = zvscripting::factory::CreateObject<DocumentProxy>();
    if (!proxy)
        return nullptr;
    // Done once, after the class is settled, so a specific proxy and a base one are connected in
    // the same way.
    proxy->Connect(document);
    return proxy;
}

zvscripting::ScriptObjectPtr GetCreateCachedDocumentProxy(const boost::intrusive_ptr<app::Document>& document)
{
    if (!document)
        return nullptr;
    const zvcore::utility::Guid& id = document->GetUniqueDocID();
    // Fetched before the lookup because GetDocumentCache empties the cache when the exclusion flag
    // has changed; a proxy chosen under the old flag is then not found and a new one is made.
    const boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> cache = GetDocumentCache();
    if (cache->IsCached(id))
        return cache->GetObject(id);
    // The proxy is read back from the cache, so the first call and later ones return what the
    // cache holds.
    cache->AddObject(id, CreateDocumentProxy(document));
    return cache->GetObject(id);
}

} // namespace hsc::dom::utility
