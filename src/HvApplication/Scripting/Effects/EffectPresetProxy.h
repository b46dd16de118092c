#pragma once
// The script class "EffectPreset": one preset of an effect, known by its name only. An "Effect"
// hands out new ones on every read of its "presets" and applies one by name ("setPreset"); the
// object holds nothing of the effect or of the preset's values.

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"

namespace hsc::dom {

class EffectPresetProxy : public HvScriptObject {
public:
    EffectPresetProxy();
    EffectPresetProxy(const EffectPresetProxy& other);
    ~EffectPresetProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    void Initialize(const zvcore::UTF16String& name);
    /// Empty until Initialize.
    zvcore::UTF16String GetName() const { return name_; }

    /// Another preset of exactly the same name (case and spaces count).
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

private:
    zvcore::UTF16String name_;
};

} // namespace hsc::dom
