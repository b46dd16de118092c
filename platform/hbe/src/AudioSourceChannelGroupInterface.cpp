/*
 * Takes a snapshot of a group of channels from a start position when it is constructed, and
 * afterwards serves reads from that snapshot. Channels are stored in the group's iteration order,
 * so the channel argument of a read is a place in that order and not the key in the group.
 */
#include "hbe/AudioSourceChannelGroupInterface.h"

#include <algorithm>
#include <vector>

#include "AudioSourceChannelImpl.h"
#include "render/ChannelSnapshot.h"

namespace hbe {

struct AudioSourceChannelGroupInterface::Impl {
    int64_t start = 0;
    int64_t length = 0;
    std::vector<detail::ChannelSnapshot> channels; // from the start on
};

AudioSourceChannelGroupInterface::AudioSourceChannelGroupInterface(const AudioSourceChannelGroup& channels,
                                                                   int64_t start)
    : impl_(std::make_unique<Impl>())
{
    impl_->start = start;
    bool first = true;
    for (const auto& [index, channel] : channels) {
        BlockRun run;
        // A null channel or a negative start leaves the run empty, but it still takes its place in
        // the numbering and brings the common length down to 0.
        if (channel && start >= 0)
            run = channel->impl_->run.Slice(start, channel->impl_->run.Length());
        impl_->channels.emplace_back(std::move(run));
        const int64_t length = impl_->channels.back().Length();
        impl_->length = first ? length : std::min(impl_->length, length);
        first = false;
    }
}

AudioSourceChannelGroupInterface::~AudioSourceChannelGroupInterface() = default;

int AudioSourceChannelGroupInterface::GetChannelCount() const { return int(impl_->channels.size()); }
int64_t AudioSourceChannelGroupInterface::GetStart() const { return impl_->start; }
int64_t AudioSourceChannelGroupInterface::GetLength() const { return impl_->length; }

bool AudioSourceChannelGroupInterface::ReadChannel(int channel, int64_t position, int64_t count,
                                                   float* destination) const
{
    if (channel < 0 || channel >= GetChannelCount() || count < 0 || (count > 0 && !destination))
        return false;
    // The snapshot begins at start: with start 1000, position 1500 is its sample 500.
    impl_->channels[size_t(channel)].Read(position - impl_->start, count, destination);
    return true;
}

} // namespace hbe
