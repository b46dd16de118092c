/*
 * Builds the undoable actions for one effects rack and returns them without running them; every
 * request gives null when the editor has no rack. Requests about a particular effect also give
 * null when there is no effect to name, because its display name goes into the action's label.
 * That name is read when the action is built, so the label does not depend on what the slot holds
 * later. The actions share the editor's reference to the rack and do the actual work in their own
 * redo and undo.
 */
#include "Racks/EffectsRackEditor.h"

#include <utility>

#include "Localization/LocString.h"
#include "Racks/ClearRackAction.h"
#include "Racks/EffectsRackAction.h"
#include "Racks/LoadRackSettingsAction.h"
#include "Racks/MoveRackEffectAction.h"
#include "Racks/SetAudioComponentAction.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace app {

namespace {

// Fills the @0 placeholder of a localized label: with "Reverb" as the argument, the default text
// "Add @0" becomes "Add Reverb".
zvcore::UTF16String Named(const char* key, const zvcore::UTF16String& argument)
{
    return zvcore::utility::ReplaceInString(GetLocString(key), argument);
}

/// The effect the slot info would put in; null without a component or an effect.
boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> EffectOf(const hbe::AudioHvCompRack::SlotInfo& info)
{
    return info.component ? info.component->GetAudioFilter() : nullptr;
}

constexpr const char* kAddEffect = "$$$/app/EffectsRackAction/AddEffect=Add @0";

} // namespace

EffectsRackEditor::EffectsRackEditor(boost::intrusive_ptr<hbe::AudioHvCompRack> rack) : rack_(std::move(rack)) {}

boost::intrusive_ptr<zvundo::Action>
EffectsRackEditor::CreateSetAudioComponentAction(const hbe::AudioHvCompRack::SlotInfo& info, unsigned slot) const
{
    const auto effect = EffectOf(info);
    if (!rack_ || !effect)
        return nullptr;
    // The final true lets the action's constructor load the last used settings into the effect, so
    // building this action can already change the effect in the slot info, before any redo.
    return new SetAudioComponentAction(Named(kAddEffect, effect->GetDisplayName()), rack_, info, slot, true);
}

boost::intrusive_ptr<zvundo::Action> EffectsRackEditor::CreateSetAudioComponentAndPresetAction(
    const hbe::AudioHvCompRack::SlotInfo& info, unsigned slot, const zvaudiofilterhost::PresetData& preset,
    const std::pair<zvcore::UTF16String, bool>& presetName) const
{
    const auto effect = EffectOf(info);
    if (!rack_ || !effect)
        return nullptr;
    // Shares the "Add" label with the plain variant, but the last used settings are not applied
    // here: the given preset is loaded on redo instead.
    return new SetAudioComponentAndPresetAction(Named(kAddEffect, effect->GetDisplayName()), rack_, info, slot, preset,
                                                presetName);
}

boost::intrusive_ptr<zvundo::Action> EffectsRackEditor::CreateRemoveAudioComponentAction(unsigned slot) const
{
    // The name has to come from the rack, since the caller passes just a slot number. An empty
    // slot therefore yields no action, and no undo step that would do nothing.
    const auto effect = rack_ ? rack_->GetSlotEffect(slot) : nullptr;
    if (!effect)
        return nullptr;
    return new RemoveAudioComponentAction(
        Named("$$$/app/EffectsRackAction/RemoveEffect=Remove @0", effect->GetDisplayName()), rack_, slot);
}

boost::intrusive_ptr<zvundo::Action> EffectsRackEditor::CreateMoveRackEffectAction(unsigned source, int destination,
                                                                                   bool move) const
{
    // Only the source slot is looked at here; destination and move reach the action unchanged.
    const auto effect = rack_ ? rack_->GetSlotEffect(source) : nullptr;
    if (!effect)
        return nullptr;
    return new MoveRackEffectAction(Named("$$$/app/EffectsRackAction/ReorderEffect=Reorder @0", effect->GetDisplayName()),
                                    rack_, source, destination, move);
}

boost::intrusive_ptr<zvundo::Action> EffectsRackEditor::CreateClearRackAction() const
{
    if (!rack_)
        return nullptr;
    return new ClearRackAction(GetLocString("$$$/app/EffectsRackAction/ClearEffectsRack=Clear Effects Rack"), rack_);
}

boost::intrusive_ptr<zvundo::Action>
EffectsRackEditor::CreateLoadRackSettingsAction(const zvaudiofilterhost::PresetData& preset) const
{
    if (!rack_)
        return nullptr;
    return new LoadRackSettingsAction(GetLocString("$$$/app/EffectsRackAction/ApplyRackPreset=Apply Rack Preset"), rack_,
                                      preset);
}

boost::intrusive_ptr<zvundo::Action> EffectsRackEditor::CreateSetRackPowerAction(bool on) const
{
    if (!rack_)
        return nullptr;
    return new SetRackPowerAction(GetLocString("$$$/app/EffectsRackAction/SetRackPower=Set Rack Power"), rack_, on);
}

boost::intrusive_ptr<zvundo::Action> EffectsRackEditor::CreateSetSlotPowerAction(unsigned slot, bool powered) const
{
    if (!rack_)
        return nullptr;
    return new SetSlotPowerAction(GetLocString("$$$/app/EffectsRackAction/SetSlotPower=Set Slot Power"), rack_, slot,
                                  powered);
}

boost::intrusive_ptr<zvundo::Action>
EffectsRackEditor::CreateSetRackParameterAction(const zvcore::UTF16String& parameterName, std::function<void(float)> setter,
                                                float oldValue, float newValue) const
{
    if (!rack_)
        return nullptr;
    // The setter is taken by value and moved on, so the action owns its own callable for as long
    // as it lives.
    return new SetRackParameterAction(Named("$$$/app/EffectsRackAction/SetRackParameter=Set @0", parameterName), rack_,
                                      std::move(setter), oldValue, newValue);
}

} // namespace app
