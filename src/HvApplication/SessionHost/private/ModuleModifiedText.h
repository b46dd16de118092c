#pragma once
// The modification time of a plug-in module as its record keeps it: written when the module is
// loaded and compared by the plug-in information caches, so both make it here.

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {
class File;
}

namespace app {

/// "YYYY-MM-DDTHH:MM:SS.ffffff" (the fraction always written, so a module rebuilt within the same
/// second still differs); empty when the file does not exist or has no time.
zvcore::UTF16String ModuleModifiedText(const zvcore::filesupport::File& file);

} // namespace app
