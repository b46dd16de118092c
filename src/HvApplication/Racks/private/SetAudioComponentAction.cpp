/*
 * Puts an effect into a rack slot or takes one out, in a way that can be undone and redone
 * repeatedly. Each step captures the slot, removes its effect and turns the captured one into a
 * proxy, so an effect waiting in the history is held as saved state. Before an effect goes back
 * into the slot it is revived from that proxy. The preset variant runs the ordinary redo and then
 * loads its preset into the effect now in the slot.
 */
#include "Racks/SetAudioComponentAction.h"

#include <utility>

#include "Preferences/PresetManager.h"
#include "RackSlotEffects.h"
#include "Undo/HistoryActionTypes.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace app {

namespace {

// False for an empty slot as well as for a proxy, whose effect could not be made again.
bool HoldsLiveEffect(const hbe::AudioHvCompRack::SlotInfo& info)
{
    const auto filter = info.component ? info.component->GetAudioFilter() : nullptr;
    return filter && !filter->IsProxy();
}

} // namespace

SetAudioComponentAction::SetAudioComponentAction(const zvcore::UTF16String& name,
                                                 boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                                                 const hbe::AudioHvCompRack::SlotInfo& slotInfo, unsigned slot,
                                                 bool applyLastSettings)
    : Action(true, false, name), rack_(std::move(rack)), slot_(slot), rackWasOn_(rack_ && !rack_->GetBypass()),
      newSlotInfo_(slotInfo)
{
    SetActionType(kHistoryActionType_SetAudioComponent);
    if (!applyLastSettings || !newSlotInfo_.component)
        return;
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = newSlotInfo_.component->GetAudioFilter();
    if (!filter)
        return;
    PresetManager& presets = PresetManager::Get();
    const boost::intrusive_ptr<zvaudiofilterhost::PresetData> last = presets.GetLastSettingsForID(filter->GetID());
    // Without stored settings, or with an empty list, the effect keeps the state it came with.
    if (last && !last->GetData().IsEmpty()) {
        filter->LoadSettings(*last);
        filter->SetPresetNameAndDirtyState(presets.GetLastPresetNameForID(filter->GetID()), false);
    }
}

SetAudioComponentAction::~SetAudioComponentAction() = default;

void SetAudioComponentAction::RedoSelf()
{
    racks::SwitchToEffectRackIfFavoriteEditMode();
    if (!rack_)
        return;
    // Captured before the removal, which would otherwise leave nothing for undo to restore.
    oldSlotInfo_ = rack_->GetSlotInfo(slot_);
    rack_->RemoveSlotEffect(slot_, nullptr, true);
    racks::ZombifySlotEffect(oldSlotInfo_);
    // On the first redo the effect is normally still live and this is skipped; after an undo it is
    // a proxy and has to be made again before it enters the slot.
    if (newSlotInfo_.component && newSlotInfo_.component->GetAudioFilter()->IsProxy())
        racks::ReviveSlotEffect(newSlotInfo_);
    rack_->SetSlotInfo(slot_, newSlotInfo_, nullptr);
    // A newly set effect is always switched on.
    rack_->SetSlotPower(slot_, true);
}

void SetAudioComponentAction::UndoSelf()
{
    racks::SwitchToEffectRackIfFavoriteEditMode();
    if (!rack_)
        return;
    // What the slot holds now is what a redo brings back: the effect as the user left it.
    newSlotInfo_ = rack_->GetSlotInfo(slot_);
    rack_->RemoveSlotEffect(slot_, nullptr, true);
    racks::ZombifySlotEffect(newSlotInfo_);
    // The component is shared by pointer, so reviving it here also changes what the next line puts
    // into the slot. For a slot that was empty this does nothing, and the empty info is set.
    racks::ReviveSlotEffect(oldSlotInfo_);
    rack_->SetSlotInfo(slot_, oldSlotInfo_, nullptr);
    // Drops the reference, as the slot owns the effect again; the next redo captures it afresh.
    oldSlotInfo_ = {};
    // Returns the rack's power to its state when the action was built, not when it was last
    // redone.
    rack_->SetBypass(!rackWasOn_);
}

// Passes false for the last used settings, because the preset replaces them on redo.
SetAudioComponentAndPresetAction::SetAudioComponentAndPresetAction(
    const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
    const hbe::AudioHvCompRack::SlotInfo& slotInfo, unsigned slot, const zvaudiofilterhost::PresetData& preset,
    std::pair<zvcore::UTF16String, bool> presetName)
    : SetAudioComponentAction(name, std::move(rack), slotInfo, slot, false), preset_(preset.GetData()),
      presetName_(std::move(presetName))
{
}

SetAudioComponentAndPresetAction::~SetAudioComponentAndPresetAction() = default;

void SetAudioComponentAndPresetAction::RedoSelf()
{
    // The base must run first, since it puts the effect in the slot. As the preset is loaded on
    // every redo, it also overrides settings the user changed before the undo.
    SetAudioComponentAction::RedoSelf();
    if (!rack_)
        return;
    const hbe::AudioHvCompRack::SlotInfo current = rack_->GetSlotInfo(slot_);
    if (!HoldsLiveEffect(current))
        return;
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = current.component->GetAudioFilter();
    filter->LoadSettings(zvaudiofilterhost::PresetData(preset_));
    filter->SetPresetNameAndDirtyState(presetName_.first, presetName_.second);
}

RemoveAudioComponentAction::RemoveAudioComponentAction(const zvcore::UTF16String& name,
                                                       boost::intrusive_ptr<hbe::AudioHvCompRack> rack, unsigned slot)
    : Action(true, false, name), rack_(std::move(rack)), slot_(slot), rackWasOn_(rack_ && !rack_->GetBypass())
{
    SetActionType(kHistoryActionType_RemoveAudioComponent);
}

RemoveAudioComponentAction::~RemoveAudioComponentAction() = default;

void RemoveAudioComponentAction::RedoSelf()
{
    racks::SwitchToEffectRackIfFavoriteEditMode();
    if (!rack_)
        return;
    removed_ = rack_->GetSlotInfo(slot_);
    rack_->RemoveSlotEffect(slot_, nullptr, true);
    racks::ZombifySlotEffect(removed_);
}

void RemoveAudioComponentAction::UndoSelf()
{
    racks::SwitchToEffectRackIfFavoriteEditMode();
    if (!rack_)
        return;
    // Clears whatever the slot holds now, so the removed effect does not go in on top of it.
    rack_->RemoveSlotEffect(slot_, nullptr, true);
    racks::ReviveSlotEffect(removed_);
    rack_->SetSlotInfo(slot_, removed_, nullptr);
    removed_ = {};
    rack_->SetBypass(!rackWasOn_);
}

} // namespace app
