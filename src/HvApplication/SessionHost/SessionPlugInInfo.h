#pragma once
// Records of the session plug-ins: one per plug-in module, and one per input format it offers.

#include <vector>

#include "zvcore/UTF16String.h"

namespace app {

/// One session plug-in module as the plug-in information cache knows it.
struct SessionPlugInInfo {
    zvcore::UTF16String moduleName;
};

/// One input format of a loaded session plug-in.
struct SessionExtensions {
    /// File extensions of the format, without the leading dot.
    std::vector<zvcore::UTF16String> extensions;
};

} // namespace app
