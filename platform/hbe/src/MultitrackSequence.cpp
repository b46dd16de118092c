#include "hbe/MultitrackSequence.h"

#include <algorithm>

namespace hbe {

boost::intrusive_ptr<MultitrackSequence> MultitrackSequence::Create(const zvcore::UTF16String& name,
                                                                    const zvmediatypes::AudioChannelLayout& layout,
                                                                    int sampleRate)
{
    if (sampleRate < 1 || layout.empty())
        return nullptr;
    return new MultitrackSequence(name, AudioFormat::CreateAudioFormat(layout, sampleRate));
}

MultitrackSequence::MultitrackSequence(const zvcore::UTF16String& name, const AudioFormat& format)
    : format_(format), videoTracks_(new VideoTrackGroup)
{
    SetName(name);
}

MultitrackSequence::~MultitrackSequence() = default;

void MultitrackSequence::SetDuration(int64_t duration) { duration_ = std::max<int64_t>(duration, 0); }

void MultitrackSequence::SetSampleType(pliox::AudioSampleType type)
{
    if (type == format_.GetSampleType())
        return;
    const AudioFormat previous = format_;
    format_.SetSampleType(type);
    NotifyFormatChanged(previous, format_);
}

bool MultitrackSequence::InsertVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track, size_t index)
{
    return videoTracks_->InsertVideoClipTrack(track, index);
}

} // namespace hbe
