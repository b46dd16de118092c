#pragma once
// All channels of an audio source sequence from a start position to its end, read as an input
// interface, block by block. The blocks are captured when it is made (main thread), so later
// edits of the sequence never reach the readers; reads may come from any thread.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelGroupInterface.h"

namespace hbe {

class AudioSourceSequence;

class AudioSourceSequenceInterface : public BasicIAudioInterface {
public:
    /// A null sequence reads as no channels and no frames; a start past its end as no frames.
    AudioSourceSequenceInterface(const boost::intrusive_ptr<AudioSourceSequence>& sequence, int64_t start);
    ~AudioSourceSequenceInterface() override;

    int GetChannelCount() const override;
    int64_t GetStart() const override;
    int64_t GetLength() const override;
    /// The sequence's rate (0 without one).
    int GetSampleRate() const { return sampleRate_; }
    bool ReadChannel(int channel, int64_t position, int64_t count, float* destination) const override;

    /// Reads `count` frames of every channel (one plane each) from `position`; outside the audio,
    /// silence. False when a plane is missing.
    bool ReadBlock(int64_t position, int64_t count, float* const* planes) const;

private:
    boost::intrusive_ptr<AudioSourceChannelGroupInterface> channels_;
    int sampleRate_ = 0;
};

} // namespace hbe
