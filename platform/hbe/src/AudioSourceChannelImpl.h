#pragma once
#include <atomic>

#include "BlockRun.h"
#include "hbe/AudioSourceChannel.h"

namespace hbe {

struct AudioSourceChannel::Impl {
    BlockRun run;
    /// The sequence the channel belongs to, null once it has left it; read on the main thread by
    /// the operations made from a channel group alone (its rate, its spectral selection).
    std::atomic<const AudioSourceSequence*> owner{nullptr};
};

namespace detail {

struct ChannelAccess {
    static const BlockRun& Run(const AudioSourceChannel& channel) { return channel.impl_->run; }
    static const AudioSourceSequence* Owner(const AudioSourceChannel& channel) { return channel.impl_->owner.load(); }
    static void SetOwner(AudioSourceChannel& channel, const AudioSourceSequence* owner) { channel.impl_->owner = owner; }
};

} // namespace detail
} // namespace hbe
