/*
 * Fetches an effect's presets from the shared PresetManager, initializing them for that ID before
 * the read; an empty ID yields null.
 */
#include "Tonewise/PresetHandlerAdapter.h"

#include "Preferences/PresetManager.h"

namespace app::Tonewise {

boost::intrusive_ptr<zvaudiofilterhost::PresetList> PresetHandlerAdapter::GetPresetsForID(
    const zvcore::UTF16String& effectID)
{
    if (effectID.empty())
        return nullptr;
    app::PresetManager& store = app::PresetManager::Get();
    store.InitializePresetsForID(effectID);
    return store.GetPresetsForID(effectID);
}

} // namespace app::Tonewise
