#include "hbe/AudioSourceSequencePlaybackStream.h"

#include <utility>

#include "hbe/AudioSourceSequence.h"

namespace hbe {

AudioSourceSequencePlaybackStream::AudioSourceSequencePlaybackStream(boost::intrusive_ptr<AudioSourceSequence> sequence)
    : sequence_(std::move(sequence))
{
}

AudioSourceSequencePlaybackStream::~AudioSourceSequencePlaybackStream() = default;

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequencePlaybackStream::GetAudioSourceSequence() const
{
    return sequence_;
}

void AudioSourceSequencePlaybackStream::SetEnabledChannelsForRecording(const std::vector<bool>& channels)
{
    std::lock_guard lock(mutex_);
    enabledChannels_ = channels;
}

std::vector<bool> AudioSourceSequencePlaybackStream::GetEnabledChannelsForRecording() const
{
    std::lock_guard lock(mutex_);
    return enabledChannels_;
}

void AudioSourceSequencePlaybackStream::SetInputMonitoring(bool on)
{
    std::lock_guard lock(mutex_);
    inputMonitoring_ = on;
}

bool AudioSourceSequencePlaybackStream::IsInputMonitoring() const
{
    std::lock_guard lock(mutex_);
    return inputMonitoring_;
}

} // namespace hbe
