#pragma once
// The module's localisation lock: one process-wide recursive mutex around every look-up, load and
// reset of the module's dictionary. Recursive, so that a look-up may call another.

#include "zvcore/threads/Threads.h"

namespace app::localization {

zvcore::threads::RecursiveMutex& Mutex();

} // namespace app::localization
