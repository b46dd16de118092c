#include "Scripting/Effects/EffectRackCollection.h"

#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Effects/EffectProxy.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvCompRack.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectRackCollection);

namespace hsc::dom {

EffectRackCollection::EffectRackCollection() : HvScriptObject(GetClassname()) {}

EffectRackCollection::EffectRackCollection(const EffectRackCollection& other) = default;

EffectRackCollection::~EffectRackCollection() = default;

const char* EffectRackCollection::GetClassname() { return "EffectRack"; }

const char* EffectRackCollection::GetDescription()
{
    return "This object represents an effect rack of a multitrack session clip or track. It provides access to all "
           "effects of the rack as well as to the slots of the rack.";
}

void EffectRackCollection::DefineObject()
{
    using namespace zvscripting;
    using T = EffectRackCollection;
    definition::Items<T> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Length(&T::GetLength, kAccess_MainThreadChange);
    items.Index(&T::GetByIndex, kAccess_ScriptingThread);
}

void EffectRackCollection::Initialize(const zvcore::utility::Guid& documentID)
{
    documentID_ = documentID;
}

void EffectRackCollection::Initialize(const zvcore::utility::Guid& documentID, int trackID)
{
    documentID_ = documentID;
    trackID_ = trackID;
}

void EffectRackCollection::Initialize(const zvcore::utility::Guid& documentID, int trackID,
                                      const zvcore::utility::Guid& clipID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    clipID_ = clipID;
}

bool EffectRackCollection::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* rack = dynamic_cast<const EffectRackCollection*>(other.get());
    return rack && rack->documentID_ == documentID_ && rack->trackID_ == trackID_ && rack->clipID_ == clipID_;
}

int EffectRackCollection::GetLength()
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = utility::GetEffectRack(documentID_, trackID_, clipID_);
    if (!rack)
        return 0;
    std::vector<boost::intrusive_ptr<hbe::AudioComponent>> components;
    rack->GetComponents(components);
    return int(components.size());
}

zvcore::utility::Guid EffectRackCollection::GetByIndex_UIThread(int index)
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = utility::GetEffectRack(documentID_, trackID_, clipID_);
    if (!rack)
        return zvcore::utility::Guid();
    std::vector<boost::intrusive_ptr<hbe::AudioComponent>> components;
    rack->GetComponents(components);
    return index >= 0 && size_t(index) < components.size() ? components[size_t(index)]->GetGuid()
                                                           : zvcore::utility::Guid();
}

zvscripting::ScriptObjectPtr EffectRackCollection::GetByIndex(int index)
{
    const zvcore::utility::Guid effectID =
        CallFunctionOnUIThread<zvcore::utility::Guid>([this, index] { return GetByIndex_UIThread(index); },
                                                      kUIThreadTimeout);
    // A position past the effects names none: an error, not an object bound to nothing.
    if (effectID.IsNil())
        Throw(kException_IndexOutOfRange);
    if (trackID_ == -1)
        return GetCreateCachedWaveDocumentRackEffect(documentID_, effectID);
    if (clipID_.IsNil())
        return GetCreateCachedTrackRackEffect(documentID_, trackID_, effectID);
    return GetCreateCachedClipRackEffect(documentID_, trackID_, clipID_, effectID);
}

void EffectRackCollection::OnInitializeObject(const zvcore::utility::Guid& effectID,
                                              zvscripting::ScriptObjectPtr& object) const
{
    auto* effect = dynamic_cast<EffectProxy*>(object.get());
    if (!effect)
        return;
    if (trackID_ == -1)
        effect->Initialize(documentID_, effectID);
    else if (clipID_.IsNil())
        effect->Initialize(documentID_, trackID_, effectID);
    else
        effect->Initialize(documentID_, trackID_, clipID_, effectID);
}

} // namespace hsc::dom
