#pragma once
// What a mixdown of a session covers. Stored and passed as its number, so a value from outside
// that names none of these is carried as it is and refused where it is used.

#include <cstdint>

namespace app {

enum ExportMixdownStyle : int32_t {
    kExportMixdownStyle_EntireSession = 0,
    kExportMixdownStyle_TimeSelection = 1,
    kExportMixdownStyle_SelectedClips = 2,
};

} // namespace app
