#pragma once
#include "BlockRun.h"
#include "hbe/AudioSourceChannel.h"

namespace hbe {

struct AudioSourceChannel::Impl {
    BlockRun run;
};

namespace detail {

struct ChannelAccess {
    static const BlockRun& Run(const AudioSourceChannel& channel) { return channel.impl_->run; }
};

} // namespace detail

} // namespace hbe
