#pragma once
// The format of audio as the media types describe it: sample rate, bits per sample and channel
// layout (its length is the channel count). A plain value; 0 and an empty layout mean "not known".

#include "zvmediatypes/AudioChannelLayout.h"

namespace zvmediatypes {

class AudioFormat {
public:
    AudioFormat() = default;
    AudioFormat(int sampleRate, int sampleBits, AudioChannelLayout layout)
        : sampleRate_(sampleRate), sampleBits_(sampleBits), layout_(std::move(layout))
    {
    }

    int GetSampleRate() const { return sampleRate_; }
    /// 8, 16, 24 or 32 for the sample types files keep; 0 when not known.
    int GetSampleBits() const { return sampleBits_; }
    const AudioChannelLayout& GetChannelLayout() const { return layout_; }
    int GetChannelCount() const { return int(layout_.size()); }

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;

private:
    int sampleRate_ = 0;
    int sampleBits_ = 0;
    AudioChannelLayout layout_;
};

} // namespace zvmediatypes
