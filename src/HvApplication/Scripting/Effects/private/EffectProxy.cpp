#include "Scripting/Effects/EffectProxy.h"

#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioComponent.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectProxy);

namespace hsc::dom {

EffectProxy::EffectProxy() : HvScriptObject(GetClassname()) {}

EffectProxy::~EffectProxy() = default;

const char* EffectProxy::GetClassname() { return "Effect"; }

const char* EffectProxy::GetDescription() { return "An effect of an effects rack, or a fixed component of a track."; }

void EffectProxy::DefineObject() {}

void EffectProxy::Initialize(const zvcore::utility::Guid& documentID, const zvcore::utility::Guid& effectID)
{
    documentID_ = documentID;
    effectID_ = effectID;
}

void EffectProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& effectID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    effectID_ = effectID;
}

void EffectProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& clipID,
                             const zvcore::utility::Guid& effectID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    clipID_ = clipID;
    effectID_ = effectID;
}

void EffectProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID, const hbe::ComponentSlot& slot)
{
    documentID_ = documentID;
    trackID_ = trackID;
    componentSlot_ = static_cast<int>(slot);
}

boost::intrusive_ptr<hbe::AudioComponent> EffectProxy::GetRackEffect(bool check) const
{
    if (!check && trackID_ == -1 && !utility::GetWaveDocument(documentID_, false))
        return nullptr;
    return utility::GetRackEffect(effectID_, documentID_, trackID_, clipID_);
}

bool EffectProxy::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* effect = dynamic_cast<const EffectProxy*>(other.get());
    return effect && effect->documentID_ == documentID_ && effect->trackID_ == trackID_ && effect->clipID_ == clipID_ &&
           effect->effectID_ == effectID_ && effect->componentSlot_ == componentSlot_;
}

} // namespace hsc::dom
