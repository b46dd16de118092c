/*
 * Answers the length and block count of one channel straight from the BlockRun in its Impl, so
 * both answers follow edits to that run.
 */
#include "hbe/AudioSourceChannel.h"

#include "AudioSourceChannelImpl.h"

namespace hbe {

AudioSourceChannel::AudioSourceChannel(int index, zvmediatypes::AudioChannelLabel label)
    : index_(index), label_(label), impl_(std::make_unique<Impl>())
{
}

AudioSourceChannel::~AudioSourceChannel() = default;

int64_t AudioSourceChannel::GetLength() const { return impl_->run.Length(); }
int64_t AudioSourceChannel::GetBlockReferenceCount() const { return impl_->run.Count(); }

} // namespace hbe
