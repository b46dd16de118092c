/*
 * Replaces the whole content of a rack with a preset and can put the former content back. Redo
 * records the rack's settings, empties every slot and loads the preset; undo loads the recorded
 * settings and then returns the automation. Settings lists carry the effects' state, while the
 * captured slots carry the keyframes.
 */
#include "Racks/LoadRackSettingsAction.h"

#include <utility>
#include <vector>

#include "RackSlotEffects.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioHvCompRack.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/proplist/PropList.h"

namespace app {

struct LoadRackSettingsAction::Impl {
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack;
    bool rackWasOn = false;
    zvcore::proplist::PropList oldSettings;
    zvcore::proplist::PropList newSettings;
    /// 16 per redo, appended each time; undo hands over from the first 16.
    std::vector<hbe::AudioHvCompRack::SlotInfo> savedSlots;
};

LoadRackSettingsAction::LoadRackSettingsAction(const zvcore::UTF16String& name,
                                               boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                                               const zvaudiofilterhost::PresetData& preset)
    : Action(true, false, name), impl_(std::make_unique<Impl>())
{
    SetActionType(kHistoryActionType_LoadRackSettings);
    impl_->rack = std::move(rack);
    // Bypass is the inverse of "on"; without a rack this stays false. It reads impl_->rack, so the
    // rack must be stored first.
    impl_->rackWasOn = impl_->rack && !impl_->rack->GetBypass();
    zvaudiofilterhost::PresetData(impl_->newSettings).SetDataFromExistingPreset(preset);
}

LoadRackSettingsAction::~LoadRackSettingsAction() = default;

void LoadRackSettingsAction::RedoSelf()
{
    racks::SwitchToEffectRackIfFavoriteEditMode();
    hbe::AudioHvCompRack* rack = impl_->rack.get();
    if (!rack)
        return;
    // The old state must be saved before the loop below, which empties the slots; afterwards there
    // would be nothing left to record.
    impl_->oldSettings.Clear();
    zvaudiofilterhost::PresetData old(impl_->oldSettings);
    rack->SaveSettings(old);
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot) {
        // A copy taken before the removal, so the component stays referenced after its effect has
        // left the rack.
        const hbe::AudioHvCompRack::SlotInfo info = rack->GetSlotInfo(slot);
        if (info.component && info.component->GetAudioFilter())
            rack->RemoveSlotEffect(slot, nullptr, true);
        racks::ZombifySlotEffect(info);
        impl_->savedSlots.push_back(info);
    }
    rack->LoadSettings(zvaudiofilterhost::PresetData(impl_->newSettings));
}

void LoadRackSettingsAction::UndoSelf()
{
    racks::SwitchToEffectRackIfFavoriteEditMode();
    hbe::AudioHvCompRack* rack = impl_->rack.get();
    if (!rack)
        return;
    rack->SetBypass(!impl_->rackWasOn);
    rack->LoadSettings(zvaudiofilterhost::PresetData(impl_->oldSettings));
    // Must follow LoadSettings: the keyframes go to whichever components the rack holds at this
    // moment.
    racks::HandOverKeyframes(impl_->savedSlots, *rack);
}

} // namespace app
