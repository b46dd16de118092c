#include "Scripting/Application/ModelResolution.h"

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Asset/MultitrackAsset.h"
#include "Asset/WaveAsset.h"
#include "Document/VideoDocument.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/scripting/HvScriptObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace hsc::dom::utility {

namespace {

template <class Kind>
boost::intrusive_ptr<Kind> GetDocumentOfKind(const zvcore::utility::Guid& id, bool throwIfMissing)
{
    boost::intrusive_ptr<Kind> document = boost::dynamic_pointer_cast<Kind>(GetDocument(id, throwIfMissing));
    if (!document && throwIfMissing)
        HvScriptObject::Throw(HvScriptObject::kException_NoDocument);
    return document;
}

/// The kinds whose documents have a script class of their own, tried in this order.
struct ProxyKind {
    const char* className;
    bool (*isOfKind)(app::Document&);
};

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
    const zvscripting::DefinitionPtr definition =
        zvscripting::definition::ScriptDefinitions::GetInstance().GetScriptObjectDefinition(className);
    if (!definition)
        return nullptr;
    if (definition->GetObjectFlags().HasAny(zvscripting::kObjectFlag_Excluded) && !ignoreExclusion)
        return nullptr;
    const zvscripting::ScriptObjectPtr made = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject(className);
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

zvscripting::ScriptObjectPtr CreateDocumentProxy(boost::intrusive_ptr<app::Document> document)
{
    if (!document)
        return nullptr;
    const bool ignoreExclusion = zvscripting::GetIgnoreDOMExcludeFlag();
    boost::intrusive_ptr<DocumentProxy> proxy;
    for (const ProxyKind& kind : kProxyKinds) {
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
    proxy->Connect(document);
    return proxy;
}

zvscripting::ScriptObjectPtr GetCreateCachedDocumentProxy(const boost::intrusive_ptr<app::Document>& document)
{
    if (!document)
        return nullptr;
    const zvcore::utility::Guid& id = document->GetUniqueDocID();
    const boost::intrusive_ptr<ScriptObjectCacheManager::GuidCache> cache = GetDocumentCache();
    if (cache->IsCached(id))
        return cache->GetObject(id);
    cache->AddObject(id, CreateDocumentProxy(document));
    return cache->GetObject(id);
}

boost::intrusive_ptr<hbe::AudioHvCompRack> GetEffectRack(const zvcore::utility::Guid& id, int track,
                                                         const zvcore::utility::Guid& clip)
{
    if (track == -1) {
        const boost::intrusive_ptr<app::WaveDocument> document = GetWaveDocument(id, true);
        const boost::intrusive_ptr<app::WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence =
            asset ? asset->GetAudioSourceSequence(false) : nullptr;
        return sequence ? sequence->GetAudioHvCompRack() : nullptr;
    }
    if (clip != zvcore::utility::Guid())
        return nullptr;
    const boost::intrusive_ptr<app::MultitrackDocument> document = GetMultitrackDocument(id, false);
    const boost::intrusive_ptr<app::MultitrackAsset> asset = document ? document->GetMultitrackAsset() : nullptr;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = asset ? asset->GetMultitrackSequence() : nullptr;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    const boost::intrusive_ptr<hbe::AudioTrack> audioTrack = group ? group->GetAudioTrackFromID(track) : nullptr;
    return audioTrack ? audioTrack->GetAudioHvCompRack() : nullptr;
}

boost::intrusive_ptr<hbe::AudioComponent> GetRackEffect(const zvcore::utility::Guid& effect,
                                                        const zvcore::utility::Guid& id, int track,
                                                        const zvcore::utility::Guid& clip)
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = GetEffectRack(id, track, clip);
    if (!rack)
        return nullptr;
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
        if (const boost::intrusive_ptr<hbe::AudioHvComp> component = rack->GetSlotHvComp(slot))
            if (component->GetGuid() == effect)
                return component;
    return nullptr;
}

} // namespace hsc::dom::utility
