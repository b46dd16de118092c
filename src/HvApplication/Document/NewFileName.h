#pragma once
// Default names of new documents: "Untitled 1", "Untitled 2", ... in the user's language.

#include "zvcore/UTF16String.h"

namespace app::utility {

/// The name the next new document gets. Asking changes nothing: the counter (1 when the module
/// loads) moves only with IncrementNewFileNameCount.
zvcore::UTF16String GetNewFileName();

/// Called by whoever actually creates the new document.
void IncrementNewFileNameCount();

} // namespace app::utility
