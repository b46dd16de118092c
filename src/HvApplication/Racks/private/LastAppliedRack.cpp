/*
 * Stores a rack's settings as one named preset in the preset list kept for racks, overwriting what
 * that preset held. The rack variant first saves the rack into a temporary list, then passes it to
 * the settings variant.
 */
#include "Racks/LastAppliedRack.h"

#include "Preferences/PresetManager.h"
#include "hbe/AudioHvCompRack.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvaudiofilterhost/PresetList.h"

namespace app {

void SaveLastAppliedRackSettings(const zvcore::proplist::PropList& settings)
{
    const boost::intrusive_ptr<zvaudiofilterhost::PresetList> presets =
        PresetManager::Get().GetPresetsForID(hbe::AudioHvCompRack::GetIDForPresets());
    if (!presets)
        return;
    const zvcore::UTF16String& name = hbe::AudioHvCompRack::GetLastAppliedRackPresetName();
    // Reusing the entry keeps a single preset under this name; one is appended only the first
    // time.
    boost::intrusive_ptr<zvaudiofilterhost::PresetData> stored = presets->GetPreset(name);
    if (!stored)
        stored = presets->AppendPreset(name);
    if (!stored)
        return;
    // The view only reads the list it is given.
    stored->SetDataFromExistingPreset(zvaudiofilterhost::PresetData(const_cast<zvcore::proplist::PropList&>(settings)));
}

void SaveLastAppliedRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack)
{
    if (!rack)
        return;
    zvcore::proplist::PropList settings;
    // The view writes through to the list, so settings is filled once SaveSettings returns.
    zvaudiofilterhost::PresetData view(settings);
    rack->SaveSettings(view);
    SaveLastAppliedRackSettings(settings);
}

} // namespace app
