#pragma once
// The panel's presets: a master template (a configuration preset: its mode and one section
// configuration per model name) or a user preset (values over a master template), each with its
// identity and name.

#include <cstdint>
#include <map>
#include <string>

#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/Guid.h"

namespace tonewise {

struct ConfigPresetData {
    std::string modeID;
    std::map<std::string, zvcore::proplist::PropList> models;

    friend bool operator==(const ConfigPresetData&, const ConfigPresetData&) = default;
};

/// A user preset: the master template (a Preset<ConfigPresetData>) it belongs to and the values it
/// sets, per model name the normalised value of each parameter ID.
struct UserPresetData {
    zvcore::utility::Guid configGuid;
    std::map<std::string, std::map<int32_t, float>> values;

    friend bool operator==(const UserPresetData&, const UserPresetData&) = default;
};

template <typename Data>
struct Preset {
    zvcore::utility::Guid presetGuid;
    zvcore::utility::Guid typeGuid;
    std::string name;
    Data data;

    friend bool operator==(const Preset&, const Preset&) = default;
};

} // namespace tonewise
