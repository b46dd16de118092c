/*
 * Describes an audio stream by sample rate, sample type and channel layout, and converts, stores,
 * compares and orders such descriptions. SerializeOut and SerializeIn share three property names,
 * and the reader checks the values before taking them. The free functions at the end rescale
 * sample positions between rates and snap them to compact disc frames.
 */
#include "hbe/AudioFormat.h"

#include <cmath>
#include <tuple>
#include <vector>

namespace hbe {

AudioFormat AudioFormat::CreateAudioFormat(const zvmediatypes::AudioChannelLayout& layout, int sampleRate)
{
    AudioFormat format;
    format.layout_ = layout;
    format.sampleRate_ = sampleRate;
    return format;
}

AudioFormat AudioFormat::CreateDefaultAudioFormat(int channelCount, int sampleRate)
{
    return CreateAudioFormat(zvmediatypes::CreateMultichannelLayout(channelCount < 0 ? 0 : channelCount),
                             sampleRate);
}

zvmediatypes::AudioChannelDescription AudioFormat::GetChannelDescription(int index) const
{
    if (index < 0 || index >= GetChannelCount())
        return zvmediatypes::kAudioChannel_Unknown;
    return layout_[size_t(index)];
}

int AudioFormat::GetBitDepth() const
{
    // The sample type is what gets stored; the depth is derived from it, and other types give 0,
    // which ToZvAudioFormat passes on.
    switch (sampleType_) {
    case pliox::kAudioSampleType_8Bit: return 8;
    case pliox::kAudioSampleType_16Bit: return 16;
    case pliox::kAudioSampleType_24Bit: return 24;
    case pliox::kAudioSampleType_32BitFloat: return 32;
    default: return 0;
    }
}

zvmediatypes::AudioFormat AudioFormat::ToZvAudioFormat() const
{
    return zvmediatypes::AudioFormat(sampleRate_, GetBitDepth(), layout_);
}

namespace {
// The bounds the file readers accept.
constexpr size_t kMaxSerializedChannels = 256;
} // namespace

void AudioFormat::SerializeOut(zvcore::proplist::PropList& list) const
{
    list.SetValue("SampleRate", int32_t(sampleRate_));
    list.SetValue("SampleType", int32_t(sampleType_));
    list.SetValue("ChannelLayout", std::vector<uint32_t>(layout_.begin(), layout_.end()));
}

bool AudioFormat::SerializeIn(const zvcore::proplist::PropList& list)
{
    int32_t rate = 0, type = 0;
    std::vector<uint32_t> layout;
    if (!list.GetValue("SampleRate", rate) || !list.GetValue("SampleType", type) ||
        !list.GetValue("ChannelLayout", layout))
        return false;
    // Nothing is assigned until the checks pass, so a false return leaves the format as it was.
    if (!IsPlayableSampleRate(rate) || layout.empty() || layout.size() > kMaxSerializedChannels)
        return false;
    if (type != pliox::kAudioSampleType_8Bit && type != pliox::kAudioSampleType_16Bit &&
        type != pliox::kAudioSampleType_24Bit && type != pliox::kAudioSampleType_32BitFloat)
        return false;
    sampleRate_ = rate;
    sampleType_ = pliox::AudioSampleType(type);
    layout_.clear();
    for (const uint32_t code : layout)
        layout_.push_back(zvmediatypes::AudioChannelDescription(code));
    return true;
}

bool AudioFormat::operator==(const AudioFormat& other) const
{
    return sampleRate_ == other.sampleRate_ && sampleType_ == other.sampleType_ && layout_ == other.layout_;
}

bool AudioFormatSimpleCompare::operator()(const AudioFormat& a, const AudioFormat& b) const
{
    // std::cref makes the tuples hold references, so comparing two formats doesn't copy their
    // layouts. The layout decides only when rate, channel count and type are equal.
    return std::make_tuple(a.GetSampleRate(), a.GetChannelCount(), int(a.GetSampleType()),
                           std::cref(a.GetChannelLayout())) <
           std::make_tuple(b.GetSampleRate(), b.GetChannelCount(), int(b.GetSampleType()),
                           std::cref(b.GetChannelLayout()));
}

int64_t UpdateValueFromSampleRateChange(int64_t x, int64_t l1, int64_t l2)
{
    if (l1 == 0)
        return x;
    // The product of two 64-bit values fits in 128 bits. For x = 100 from 48000 to 44100, 4410000
    // / 48000 gives q = 91 and r = 42000; twice r exceeds 48000, so the result is 92.
    __int128 num = __int128(x) * l2;
    __int128 den = l1;
    // A positive divisor lets the sign of num alone choose the rounding direction below.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    // Round halves away from zero.
    if (2 * (r < 0 ? -r : r) >= den)
        q += num < 0 ? -1 : 1;
    // Results outside the 64-bit range are clamped to its ends instead of wrapping.
    if (q > INT64_MAX)
        return INT64_MAX;
    if (q < INT64_MIN)
        return INT64_MIN;
    return int64_t(q);
}

int64_t UpdateValueFromPossibleSampleRateChange(int64_t value, uint32_t oldRate, uint32_t newRate)
{
    if (oldRate == newRate)
        return value;
    return UpdateValueFromSampleRateChange(value, oldRate, newRate);
}

void QuantizeToCompactDiscFrames(double sampleRate, int64_t& samples)
{
    double frame = sampleRate / 75.0;
    // Written as a negated test so that NaN is caught too. Rates below 75 leave samples unchanged.
    if (!(frame >= 1.0) || !std::isfinite(frame))
        return;
    // At 44100 a frame is 588 samples, so 1000 samples are 1.70 frames, round to 2 and become
    // 1176.
    double frames = std::round(double(samples) / frame);
    samples = int64_t(std::llround(frames * frame));
}

} // namespace hbe
