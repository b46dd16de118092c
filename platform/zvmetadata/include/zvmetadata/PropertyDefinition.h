#pragma once
// One property a schema offers for display and editing.

#include "zvcore/UTF16String.h"
#include "zvmetadata/Path.h"

namespace zvmetadata {

struct PropertyDefinition {
    Path path;
    zvcore::UTF16String displayName;
};

} // namespace zvmetadata
