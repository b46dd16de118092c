#include "Scripting/Effects/EffectRackCollection.h"

#include "Scripting/Application/ScriptClassRegistration.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectRackCollection);

namespace hsc::dom {

EffectRackCollection::EffectRackCollection() : HvScriptObject(GetClassname()) {}

EffectRackCollection::~EffectRackCollection() = default;

const char* EffectRackCollection::GetClassname() { return "EffectRack"; }

const char* EffectRackCollection::GetDescription() { return "An effect rack."; }

void EffectRackCollection::DefineObject() {}

void EffectRackCollection::Initialize(const zvcore::utility::Guid& documentID)
{
    documentID_ = documentID;
    trackID_ = -1;
}

} // namespace hsc::dom
