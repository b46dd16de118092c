#pragma once
// A configuration preset of the panel: its identity, name and data (a mode and one property list
// per model key).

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

template <typename Data>
struct Preset {
    zvcore::utility::Guid presetGuid;
    zvcore::utility::Guid typeGuid;
    std::string name;
    Data data;

    friend bool operator==(const Preset&, const Preset&) = default;
};

} // namespace tonewise
