/*
 * Copies a rack's settings into a property list and writes that list to the preset store as one
 * named preset.
 */
#include "Racks/EffectsRackBatchAction.h"

#include "Preferences/PresetManager.h"
#include "hbe/AudioHvCompRack.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvaudiofilterhost/PresetList.h"

namespace app {

EffectsRackBatchAction::EffectsRackBatchAction() = default;
EffectsRackBatchAction::~EffectsRackBatchAction() = default;

void EffectsRackBatchAction::LoadSettingsFromEffectsRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack)
{
    if (!rack)
        return;
    // Cleared first so that no entry of an earlier rack survives. The PresetData is built on
    // rackSettings_ and nothing is copied back afterwards: SaveSettings has to write through it.
    rackSettings_.Clear();
    zvaudiofilterhost::PresetData settings(rackSettings_);
    rack->SaveSettings(settings);
}

void EffectsRackBatchAction::SaveSettingsToPrefs() const
{
    const boost::intrusive_ptr<zvaudiofilterhost::PresetList> presets =
        PresetManager::Get().GetPresetsForID(hbe::AudioHvCompRack::GetIDForPresets());
    if (!presets)
        return;
    const zvcore::UTF16String& name = hbe::AudioHvCompRack::GetLastAppliedRackPresetName();
    boost::intrusive_ptr<zvaudiofilterhost::PresetData> stored = presets->GetPreset(name);
    if (!stored)
        stored = presets->AppendPreset(name);
    // Tested again because appending can also come back empty.
    if (!stored)
        return;
    stored->GetData() = rackSettings_;
}

} // namespace app
