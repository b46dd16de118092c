#include "Scripting/Effects/EffectRackCollection.h"

#include "Scripting/Application/ScriptClassRegistration.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectRackCollection);

namespace hsc::dom {

EffectRackCollection::EffectRackCollection() : HvScriptObject(GetClassname()) {}

EffectRackCollection::~EffectRackCollection() = default;

const char* EffectRackCollection::GetClassname() { return "EffectRack"; }

const char* EffectRackCollection::GetDescription() { return "An effects rack of a document, a track or a clip."; }

void EffectRackCollection::DefineObject() {}

void EffectRackCollection::Initialize(const zvcore::utility::Guid& documentID)
{
    documentID_ = documentID;
    trackID_ = -1;
}

void EffectRackCollection::Initialize(const zvcore::utility::Guid& documentID, int trackID)
{
    documentID_ = documentID;
    trackID_ = trackID;
}

} // namespace hsc::dom
