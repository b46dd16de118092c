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
    /// The format's name.
    zvcore::UTF16String title;

    friend bool operator==(const SessionExtensions&, const SessionExtensions&) = default;
};

/// One session plug-in module as the host and the plug-in information cache know it.
struct SessionPlugInInfo {
    /// The plug-in's handler identifier, set by the plug-in in its handshake.
    zvcore::utility::Guid id;
    /// The title of the module file (its name without folder and extension): the key by which
    /// modules are matched.
    zvcore::UTF16String moduleName;
    /// The formats it reads (imports), then those it writes (exports).
    std::vector<SessionExtensions> inputs;
    std::vector<SessionExtensions> outputs;
    /// The plug-in's display name.
    zvcore::UTF16String description;
    /// The module file's modification time (ISO extended form with microseconds) when it was
    /// loaded; empty when the file did not exist. Only compared for equality.
    zvcore::UTF16String lastModified;

    friend bool operator==(const SessionPlugInInfo&, const SessionPlugInInfo&) = default;
};

} // namespace app
