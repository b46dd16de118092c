#include "Racks/ClearRackAction.h"

#include <utility>
#include <vector>

#include "Preferences/PresetManager.h"
#include "RackSlotEffects.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioHvCompRack.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/proplist/PropList.h"

namespace app {

struct ClearRackAction::Impl {
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack;
    bool rackWasOn = false;
    zvcore::proplist::PropList settings;
    zvcore::UTF16String presetName;
    bool presetDirty = false;
    /// The effects the first redo took out, as proxies: undo hands their automation on.
    std::vector<hbe::AudioHvCompRack::SlotInfo> savedSlots;
    bool slotsCaptured = false;
};

ClearRackAction::ClearRackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack)
    : Action(true, false, name), impl_(std::make_unique<Impl>())
{
    SetActionType(kHistoryActionType_ClearRack);
    impl_->rack = std::move(rack);
    if (!impl_->rack)
        return;
    impl_->rackWasOn = !impl_->rack->GetBypass();
    zvaudiofilterhost::PresetData settings(impl_->settings);
    impl_->rack->SaveSettings(settings);
    impl_->presetName = impl_->rack->GetPresetName();
    impl_->presetDirty = impl_->rack->GetDirtyState();
}

ClearRackAction::~ClearRackAction() = default;

void ClearRackAction::RedoSelf()
{
    if (!impl_->rack)
        return;
    if (!impl_->slotsCaptured) {
        for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot) {
            const hbe::AudioHvCompRack::SlotInfo info = impl_->rack->GetSlotInfo(slot);
            racks::ZombifySlotEffect(info);
            impl_->savedSlots.push_back(info);
        }
        impl_->slotsCaptured = true;
    }
    impl_->rack->ClearRack();
    impl_->rack->SetPresetNameAndDirtyState(PresetManager::GetDefaultPresetName(), false);
}

void ClearRackAction::UndoSelf()
{
    if (!impl_->rack)
        return;
    impl_->rack->SetBypass(!impl_->rackWasOn);
    // Settings the rack wrote itself load back whole; an effect gone from the host since leaves
    // the rack empty rather than half loaded.
    impl_->rack->LoadSettings(zvaudiofilterhost::PresetData(impl_->settings));
    // The rack shows the preset it showed before it was cleared, not the default name.
    impl_->rack->SetPresetNameAndDirtyState(impl_->presetName, impl_->presetDirty);
    racks::HandOverKeyframes(impl_->savedSlots, *impl_->rack);
}

} // namespace app
