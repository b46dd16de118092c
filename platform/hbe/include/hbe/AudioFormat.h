#pragma once
// The format of a sequence or a file: sample rate, channel layout (its length is the channel count)
// and the sample type the audio is stored in. Samples in memory are always 32-bit float; the sample
// type says what a file written from the sequence keeps.

#include <cstdint>

#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/proplist/PropList.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvmediatypes/AudioFormat.h"

namespace hbe {

/// The highest sample rate the back end reads, plays and writes.
inline constexpr int32_t kMaxSampleRate = 1536000;
/// Whether audio of the rate can be played: 1 to kMaxSampleRate samples a second.
constexpr bool IsPlayableSampleRate(int64_t rate) { return rate >= 1 && rate <= kMaxSampleRate; }

class AudioFormat {
public:
    /// No channels, rate 0, 32-bit float.
    AudioFormat() = default;

    /// The layout as given, 32-bit float.
    static AudioFormat CreateAudioFormat(const zvmediatypes::AudioChannelLayout& layout, int sampleRate);
    /// The usual layout for the count (mono, stereo, 5.1, else discrete channels), 32-bit float.
    static AudioFormat CreateDefaultAudioFormat(int channelCount, int sampleRate);

    int GetSampleRate() const { return sampleRate_; }
    void SetSampleRate(int sampleRate) { sampleRate_ = sampleRate; }

    int GetChannelCount() const { return int(layout_.size()); }
    const zvmediatypes::AudioChannelLayout& GetChannelLayout() const { return layout_; }
    void SetChannelLayout(const zvmediatypes::AudioChannelLayout& layout) { layout_ = layout; }
    /// The description of one channel; unknown for an index outside the layout.
    zvmediatypes::AudioChannelDescription GetChannelDescription(int index) const;

    pliox::AudioSampleType GetSampleType() const { return sampleType_; }
    void SetSampleType(pliox::AudioSampleType type) { sampleType_ = type; }
    /// Bits per sample of the sample type: 8, 16, 24, 32; 0 for an unknown type.
    int GetBitDepth() const;
    /// Bytes of one frame: every channel's sample in the sample type.
    int GetSampleAlignment() const { return GetChannelCount() * (GetBitDepth() / 8); }
    /// The media types' form: the rate, GetBitDepth and the layout.
    zvmediatypes::AudioFormat ToZvAudioFormat() const;

    /// The format into `list`: "SampleRate", "SampleType" (32-bit integers) and "ChannelLayout"
    /// (the channel codes); other entries of the list stay.
    void SerializeOut(zvcore::proplist::PropList& list) const;
    /// The format from SerializeOut's list. False, changing nothing, for a missing value, a rate
    /// outside 1 to 1,536,000 Hz, no channel or more than 256, or an unknown sample type.
    bool SerializeIn(const zvcore::proplist::PropList& list);

    bool operator==(const AudioFormat& other) const;
    bool operator!=(const AudioFormat& other) const { return !(*this == other); }

private:
    int sampleRate_ = 0;
    zvmediatypes::AudioChannelLayout layout_;
    pliox::AudioSampleType sampleType_ = pliox::kAudioSampleType_32BitFloat;
};

/// Strict weak order over formats (rate, channel count, sample type, then the layout), for sets and
/// maps of formats; two formats neither of which orders first are equal.
struct AudioFormatSimpleCompare {
    bool operator()(const AudioFormat& a, const AudioFormat& b) const;
};

/// x measured against l1 expressed against l2: x * l2 / l1, rounded to the nearest (halves away
/// from zero), without overflow for any sample counts. l1 of 0 leaves x unchanged.
int64_t UpdateValueFromSampleRateChange(int64_t x, int64_t l1, int64_t l2);

/// A sample count or position at `oldRate` brought to `newRate`, rounded to the nearest sample as
/// UpdateValueFromSampleRateChange does. Equal rates, or an old rate of 0, leave it as it is.
int64_t UpdateValueFromPossibleSampleRateChange(int64_t value, uint32_t oldRate, uint32_t newRate);

/// Rounds a sample count at the rate to the nearest whole audio-CD frame (1/75 s; 588 samples at
/// 44100 Hz), in place. A rate that gives no whole frame leaves the count unchanged.
void QuantizeToCompactDiscFrames(double sampleRate, int64_t& samples);

} // namespace hbe
