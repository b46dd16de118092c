/*
 * One atomic flag: a thread that reads true also sees the writes made before it was raised.
 */
#include "hvcore/utility/Terminating.h"

#include <atomic>

namespace hvcore::utility {

namespace {
std::atomic<bool> gTerminating{false};
}

bool IsTerminating() { return gTerminating.load(std::memory_order_acquire); }

void SetTerminating(bool terminating) { gTerminating.store(terminating, std::memory_order_release); }

} // namespace hvcore::utility
