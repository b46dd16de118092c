// Whatever bytes the user presets file holds, reading it either refuses them with a reason and no
// presets, or gives presets that keep every promise of the reader.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tonewise/PresetsCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<tonewise::Preset<tonewise::UserPresetData>> presets;
    std::string error;
    const bool read =
        tonewise::PresetsCache::ParseUserPresets(std::string_view(reinterpret_cast<const char*>(data), size), presets, error);
    if (!read) {
        if (!presets.empty() || error.empty())
            std::abort();
        return 0;
    }
    std::set<zvcore::utility::Guid> seen;
    for (const auto& preset : presets) {
        if (preset.presetGuid.IsNil() || preset.data.configGuid.IsNil() || !seen.insert(preset.presetGuid).second)
            std::abort();
        for (const auto& [model, values] : preset.data.values)
            for (const auto& [id, value] : values)
                if (id < 0 || id > 255 || !std::isfinite(value) || value < 0.0f || value > 1.0f)
                    std::abort();
    }
    return 0;
}
