#pragma once
#include "BlockRun.h"
#include "hbe/AudioSourceChannel.h"

namespace hbe {

struct AudioSourceChannel::Impl {
    BlockRun run;
};

} // namespace hbe
