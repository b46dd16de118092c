/*
 * Presents a whole sequence as one readable source by wrapping a channel group built once, at
 * construction, from the channels the sequence then has; counts, range and samples all come from
 * that group.
 */
#include "hbe/AudioSourceSequenceInterface.h"

#include <vector>

#include "hbe/AudioSourceSequence.h"

namespace hbe {

namespace {

// Lists the indices in ascending order, so a stereo sequence asks for {0, 1}. A null sequence
// gives a default group, which lets the constructor call this before any check of its own.
AudioSourceChannelGroup AllChannels(const boost::intrusive_ptr<AudioSourceSequence>& sequence)
{
    if (!sequence)
        return {};
    std::vector<int> indices;
    for (int c = 0; c < sequence->GetChannelCount(); ++c)
        indices.push_back(c);
    return sequence->GetAudioSourceChannelGroup(indices);
}

} // namespace

// A null sequence is accepted and leaves the sample rate at 0.
AudioSourceSequenceInterface::AudioSourceSequenceInterface(const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                           int64_t start)
    : channels_(new AudioSourceChannelGroupInterface(AllChannels(sequence), start)),
      sampleRate_(sequence ? sequence->GetSampleRate() : 0)
{
}

AudioSourceSequenceInterface::~AudioSourceSequenceInterface() = default;

int AudioSourceSequenceInterface::GetChannelCount() const { return channels_->GetChannelCount(); }
int64_t AudioSourceSequenceInterface::GetStart() const { return channels_->GetStart(); }
int64_t AudioSourceSequenceInterface::GetLength() const { return channels_->GetLength(); }

bool AudioSourceSequenceInterface::ReadChannel(int channel, int64_t position, int64_t count, float* destination) const
{
    return channels_->ReadChannel(channel, position, count, destination);
}

// `planes` needs one entry per channel. Channels are read in order and the first failure ends the
// loop, so after false the earlier planes may already hold new samples. With no channels it
// returns true without reading.
bool AudioSourceSequenceInterface::ReadBlock(int64_t position, int64_t count, float* const* planes) const
{
    if (!planes)
        return false;
    for (int c = 0; c < GetChannelCount(); ++c)
        if (!ReadChannel(c, position, count, planes[c]))
            return false;
    return true;
}

} // namespace hbe
