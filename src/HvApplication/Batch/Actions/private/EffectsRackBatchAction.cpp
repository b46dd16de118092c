/*
 * Keeps the settings of an effects rack in one property list, rackSettings_, and applies them to
 * documents as a batch step. The load methods replace that list from a live rack, another list or
 * the preset of the last applied rack; the save methods hand it on. PresetData serves as a view
 * over the list, so a rack saves straight into it and a document is processed straight from it.
 */
#include "Batch/Actions/EffectsRackBatchAction.h"

#include <string>

#include "Asset/WaveAsset.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Localization/LocString.h"
#include "Preferences/PresetManager.h"
#include "Racks/LastAppliedRack.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioHvCompRack.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/proplist/PropListUtils.h"

namespace app {

const zvcore::UTF16String EffectsRackBatchAction::kID = u"EffectsRack";

namespace {

using zvcore::proplist::PropList;

// Uses kID, so it must stay below that definition: these objects are initialized in the order they
// stand in the source file.
const BatchActionManager::Registration kRegistration(EffectsRackBatchAction::kID, &EffectsRackBatchAction::Create);

/// `to` takes a deep copy of `from`'s entries, through the text form.
void CopyInto(const PropList& from, PropList& to)
{
    std::string text;
    zvcore::proplist::utils::WritePropList(from, text);
    zvcore::proplist::utils::ReadPropList(text, to);
}

} // namespace

EffectsRackBatchAction::EffectsRackBatchAction() : BatchAction(kID)
{
    SetDisplayString(GetLocString("$$$/app/batch/EffectsRackBatchAction=Effects Rack"));
}

EffectsRackBatchAction::~EffectsRackBatchAction() = default;

boost::intrusive_ptr<BatchAction> EffectsRackBatchAction::Create() { return new EffectsRackBatchAction(); }

void EffectsRackBatchAction::LoadSettingsFromEffectsRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack)
{
    if (!rack)
        return;
    // Cleared first, so that no entry of an earlier rack survives beside the ones SaveSettings
    // writes through the view.
    rackSettings_.Clear();
    zvaudiofilterhost::PresetData settings(rackSettings_);
    rack->SaveSettings(settings);
}

bool EffectsRackBatchAction::ApplySettingsToEffectsRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack) const
{
    // The rack only reads through the view.
    return rack && rack->LoadSettings(zvaudiofilterhost::PresetData(const_cast<PropList&>(rackSettings_)));
}

bool EffectsRackBatchAction::LoadSettingsFromPropList(const PropList& list)
{
    // Loading the list from itself must stop here, since the Clear below would empty the source
    // before it is copied.
    if (&list == &rackSettings_)
        return true;
    rackSettings_.Clear();
    CopyInto(list, rackSettings_);
    return true;
}

void EffectsRackBatchAction::SaveSettingsAsPropList(PropList& list) const
{
    if (&list != &rackSettings_)
        CopyInto(rackSettings_, list);
}

bool EffectsRackBatchAction::LoadSettingsFromPrefs()
{
    const boost::intrusive_ptr<zvaudiofilterhost::PresetList> presets =
        PresetManager::Get().GetPresetsForID(hbe::AudioHvCompRack::GetIDForPresets());
    if (!presets)
        return false;
    const boost::intrusive_ptr<zvaudiofilterhost::PresetData> stored =
        presets->GetPreset(hbe::AudioHvCompRack::GetLastAppliedRackPresetName());
    // Both failure returns come before rackSettings_ is touched, so a missing or empty preset
    // keeps the settings held so far.
    if (!stored || stored->IsEmpty())
        return false;
    zvaudiofilterhost::PresetData(rackSettings_).SetDataFromExistingPreset(*stored);
    return true;
}

void EffectsRackBatchAction::SaveSettingsToPrefs() const { SaveLastAppliedRackSettings(rackSettings_); }

bool EffectsRackBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    // Returning false here makes a multi-step run count the step as failed and end.
    if (!document || !document->GetWaveAsset())
        return false;
    return document->ApplyEffectsRackWithAlternateSettings(zvaudiofilterhost::PresetData(rackSettings_));
}

} // namespace app
