#include "Scripting/Effects/EffectRackSlotProxy.h"

#include "Scripting/Application/ScriptClassRegistration.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectRackSlotProxy);

namespace hsc::dom {

EffectRackSlotProxy::EffectRackSlotProxy() : HvScriptObject(GetClassname()) {}

EffectRackSlotProxy::~EffectRackSlotProxy() = default;

const char* EffectRackSlotProxy::GetClassname() { return "EffectRackSlot"; }

const char* EffectRackSlotProxy::GetDescription() { return "One slot of an effects rack."; }

void EffectRackSlotProxy::DefineObject() {}

void EffectRackSlotProxy::Initialize(const zvcore::utility::Guid& documentID, int slot)
{
    documentID_ = documentID;
    slot_ = slot;
}

void EffectRackSlotProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID, int slot)
{
    documentID_ = documentID;
    trackID_ = trackID;
    slot_ = slot;
}

void EffectRackSlotProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID,
                                     const zvcore::utility::Guid& clipID, int slot)
{
    documentID_ = documentID;
    trackID_ = trackID;
    clipID_ = clipID;
    slot_ = slot;
}

} // namespace hsc::dom
