/*
 * Exchanges the effect inside a slot's component while the component itself stays the same object,
 * so everyone holding that component sees the exchange. Undo actions use this to keep a removed
 * effect as a proxy and to make it live again before it returns to a slot.
 */
#include "RackSlotEffects.h"

#include "hbe/AudioParams.h"
#include "zvaudiofilterhost/AudioFilterProxy.h"

namespace app::racks {

void SwitchToEffectRackIfFavoriteEditMode()
{
    if (hbe::AudioHvCompRack::GetIsFavoriteEditMode() && hbe::AudioHvCompRack::mSwitchToEffectRackFunc)
        hbe::AudioHvCompRack::mSwitchToEffectRackFunc();
}

void ZombifySlotEffect(const hbe::AudioHvCompRack::SlotInfo& info)
{
    const boost::intrusive_ptr<hbe::AudioHvComp>& component = info.component;
    if (!component)
        return;
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = component->GetAudioFilter();
    // Without the proxy test, a second call would wrap a proxy in another proxy.
    if (!filter || filter->IsProxy())
        return;
    // Copied before the exchange and set again after it, so the automation does not depend on what
    // replacing the effect does to the component.
    const hbe::AudioComponent::KeyframeMap keyframes = component->GetKeyframes(true);
    component->SetViDevoonent(new zvaudiofilterhost::AudioFilterProxy(*filter));
    component->SetKeyframes(keyframes);
}

void ReviveSlotEffect(const hbe::AudioHvCompRack::SlotInfo& info)
{
    const boost::intrusive_ptr<hbe::AudioHvComp>& component = info.component;
    if (!component)
        return;
    // The cast gives null both for a component without an effect and for a live effect, so neither
    // is touched.
    const auto* proxy = dynamic_cast<const zvaudiofilterhost::AudioFilterProxy*>(component->GetAudioFilter().get());
    if (!proxy)
        return;
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> revived = proxy->CreateAudioFilterFromZombieState();
    if (!revived)
        return;
    const hbe::AudioComponent::KeyframeMap keyframes = component->GetKeyframes(true);
    component->SetViDevoonent(revived);
    component->SetKeyframes(keyframes);
    if (!keyframes.empty())
        if (const boost::intrusive_ptr<hbe::AudioParams> params = component->GetAudioParams())
            params->SetAutomationMode(1, 9999);
}

void HandOverKeyframes(const std::vector<hbe::AudioHvCompRack::SlotInfo>& saved, hbe::AudioHvCompRack& rack)
{
    // Stops at the shorter of the two, so entries past the rack's slot count are ignored.
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount && slot < saved.size(); ++slot) {
        if (!saved[slot].component)
            continue;
        // An empty map is handed over too, replacing any keyframes the current component has.
        const hbe::AudioComponent::KeyframeMap keyframes = saved[slot].component->GetKeyframes(true);
        if (const boost::intrusive_ptr<hbe::AudioHvComp> current = rack.GetSlotInfo(slot).component)
            current->SetKeyframes(keyframes);
    }
}

} // namespace app::racks
