#include "hbe/CDSequence.h"

#include <algorithm>
#include <limits>
#include <string>

#include "hbe/AudioSourceSequence.h"
#include "hbe/CDDiscImage.h"

namespace hbe {

namespace {

bool IsItem(CDTextID id) { return id >= 0 && id < kCDTextItemCount; }

bool IsDiscAudio(const AudioSourceSequence& audio)
{
    return audio.GetSampleRate() == CDSequence::kSampleRate && audio.GetChannelCount() == CDSequence::kChannelCount;
}

} // namespace

CDTrack::CDTrack(boost::intrusive_ptr<AudioSourceSequence> source, int64_t start, int64_t length)
    : source_(std::move(source)), start_(start), length_(length)
{
}

CDTrack::~CDTrack() = default;

boost::intrusive_ptr<AudioSourceSequence> CDTrack::GetSourceAudio() const { return source_; }

zvcore::UTF16String CDTrack::GetProperty(CDTextID id) const { return IsItem(id) ? text_[size_t(id)] : zvcore::UTF16String(); }

CDSequence::CDSequence(const zvcore::UTF16String& name) { SetName(name); }

CDSequence::~CDSequence() = default;

AudioFormat CDSequence::GetAudioFormat() const
{
    AudioFormat format = AudioFormat::CreateAudioFormat(zvmediatypes::CreateStereoChannelLayout(), kSampleRate);
    format.SetSampleType(pliox::kAudioSampleType_16Bit);
    return format;
}

boost::intrusive_ptr<CDTrack> CDSequence::AppendCDTrack(const boost::intrusive_ptr<AudioSourceSequence>& audio,
                                                        int64_t start, int64_t length)
{
    if (!audio || !IsDiscAudio(*audio) || start < 0 || start > audio->GetDuration() || length < 1)
        return nullptr;
    // Whole frames: a disc holds nothing smaller. Lengths near the limit of the type are refused
    // rather than wrapped.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 2;
    if (length > kMax || duration_ > kMax - length)
        return nullptr;
    length = (length + kSamplesPerFrame - 1) / kSamplesPerFrame * kSamplesPerFrame;
    boost::intrusive_ptr<CDTrack> track(new CDTrack(audio, start, length));
    const int64_t end = duration_;
    tracks_.push_back(track);
    duration_ += length;
    NotifyAudioChanged(end, 0, length);
    return track;
}

bool CDSequence::SetTrackProperty(const boost::intrusive_ptr<CDTrack>& track, CDTextID id,
                                  const zvcore::UTF16String& text, bool notify)
{
    if (!track || id < 1 || id >= kCDTextItemCount)
        return false;
    bool ours = false;
    for (const auto& t : tracks_)
        ours = ours || t == track;
    if (!ours)
        return false;
    zvcore::UTF16String& slot = track->text_[size_t(id)];
    if (slot == text)
        return true;
    slot = text;
    if (notify)
        trackChanged_(boost::intrusive_ptr<CDSequence>(this), track);
    return true;
}

bool CDSequence::SetDiscProperty(CDTextID id, const zvcore::UTF16String& text)
{
    if (!IsItem(id))
        return false;
    discText_[size_t(id)] = text;
    return true;
}

zvcore::UTF16String CDSequence::GetDiscProperty(CDTextID id) const
{
    return IsItem(id) ? discText_[size_t(id)] : zvcore::UTF16String();
}

std::shared_ptr<const CDDiscImage> CaptureCDDiscImage(const CDSequence& layout, zvcore::UTF16String* errorText)
{
    auto image = std::make_shared<CDDiscImage>();
    image->text = layout.GetDiscProperties();
    int number = 0;
    for (const auto& track : layout.GetCDTrackVector()) {
        ++number;
        const auto source = track->GetSourceAudio();
        if (!source || !IsDiscAudio(*source)) {
            if (errorText)
                *errorText = u"The audio of track " + zvcore::AsciiToUTF16(std::to_string(number)) +
                             u" is no longer 44,100 Hz stereo.";
            return nullptr;
        }
        CDDiscImage::Track t;
        t.length = track->GetLength();
        t.text = track->GetProperties();
        const int64_t start = track->GetStart();
        const int64_t end = std::min(source->GetDuration(), start + t.length);
        if (end > start && source->CopyAllBlocksInTimeRange(t.audio, start, end))
            SetStartOffsetOfSelection(t.audio, 0);
        image->tracks.push_back(std::move(t));
    }
    return image;
}

} // namespace hbe
