/*
 * Gives scripts a preset of an effect as an object that carries the preset's name and takes it
 * through Initialize once the factory has made the object. EffectProxy::GetPresets hands such
 * objects out, and EffectProxy::SetPreset reads the name back to find the settings.
 */
#include "Scripting/Effects/EffectPresetProxy.h"

#include "Scripting/Application/ScriptClassRegistration.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectPresetProxy);

namespace hsc::dom {

EffectPresetProxy::EffectPresetProxy() : HvScriptObject(GetClassname()) {}

EffectPresetProxy::EffectPresetProxy(const EffectPresetProxy& other) = default;

EffectPresetProxy::~EffectPresetProxy() = default;

const char* EffectPresetProxy::GetClassname() { return "EffectPreset"; }

const char* EffectPresetProxy::GetDescription()
{
    return "An EffectPreset represents a particular preset of an effect component.";
}

void EffectPresetProxy::DefineObject()
{
    using namespace zvscripting;
    definition::Items<EffectPresetProxy> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Property("name", &EffectPresetProxy::GetName, kAccess_MainThreadChange, "The name of this effect preset.");
}

void EffectPresetProxy::Initialize(const zvcore::UTF16String& name) { name_ = name; }

bool EffectPresetProxy::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    // A null or foreign object fails the cast and compares unequal. Only the names are compared,
    // so presets of two different effects that share a name count as equal.
    const auto* preset = dynamic_cast<const EffectPresetProxy*>(other.get());
    return preset && preset->name_ == name_;
}

} // namespace hsc::dom
