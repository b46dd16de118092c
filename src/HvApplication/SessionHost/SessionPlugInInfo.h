#pragma once
// Records of the session plug-ins: one per plug-in module, and one per format it reads or writes.

#include <vector>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace app {

/// One format of a session plug-in.
struct SessionExtensions {
    /// File extensions of the format, without the leading dot, as the plug-in gave them.
    std::vector<zvcore::UTF16String> extensions;

    friend bool operator==(const SessionExtensions&, const SessionExtensions&) = default;
};

/// One session plug-in module as the host and the plug-in information cache know it.
struct SessionPlugInInfo {
    /// The plug-in's handler identifier.
    zvcore::utility::Guid id;
    zvcore::UTF16String moduleName;
    /// The formats it reads (imports), then those it writes (exports).
    std::vector<SessionExtensions> inputs;
    std::vector<SessionExtensions> outputs;

    friend bool operator==(const SessionPlugInInfo&, const SessionPlugInInfo&) = default;
};

} // namespace app
