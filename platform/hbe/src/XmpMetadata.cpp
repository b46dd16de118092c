#include "hbe/XmpMetadata.h"

#include <atomic>

namespace hbe {

namespace {
std::atomic<bool> gXmpUp{false};
} // namespace

bool XmpMetadata::XmpSystemInitialize()
{
    gXmpUp.store(true);
    return true;
}

void XmpMetadata::XmpSystemTerminate() { gXmpUp.store(false); }

bool XmpMetadata::IsXmpSystemInitialized() { return gXmpUp.load(); }

} // namespace hbe
