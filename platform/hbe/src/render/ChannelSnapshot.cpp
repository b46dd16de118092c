/*
 * Builds channel snapshots from block runs or reference lists, and silence as references without
 * samples.
 */
#include "render/ChannelSnapshot.h"

#include "AudioSourceChannelImpl.h"
#include "hbe/AudioSourceSequence.h"

namespace hbe::detail {

ChannelSnapshot::ChannelSnapshot(const AudioBlockReferences& refs) { run_.Append(refs); }

ChannelSnapshot::ChannelSnapshot(BlockRun run) : run_(std::move(run)) {}

std::vector<ChannelSnapshot> SnapshotChannels(const AudioSourceSequence& sequence)
{
    std::vector<ChannelSnapshot> channels;
    for (int c = 0; c < sequence.GetChannelCount(); ++c)
        channels.emplace_back(ChannelAccess::Run(*sequence.GetAudioSourceChannel(c)).Clone());
    return channels;
}

// A null block stands for silence, so 480 samples take one reference and no sample memory; zero or
// less gives an empty list.
AudioBlockReferences SilenceReferences(int64_t length)
{
    if (length <= 0)
        return {};
    return {AudioBlockReference{nullptr, 0, length}};
}

} // namespace hbe::detail
