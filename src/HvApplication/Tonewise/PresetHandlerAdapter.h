#pragma once
// The effects' presets as the model library asks for them: answered from the application's preset
// store.

#include "tonewise/PresetUtils.h"

namespace app::Tonewise {

class PresetHandlerAdapter : public tonewise::presetutils::PresetManager {
public:
    /// A new list over the presets the store keeps for the effect; null for an empty id.
    boost::intrusive_ptr<zvaudiofilterhost::PresetList> GetPresetsForID(const zvcore::UTF16String& effectID) override;
};

} // namespace app::Tonewise
