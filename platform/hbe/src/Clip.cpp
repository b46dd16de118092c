#include "hbe/Clip.h"

#include <utility>

#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"

namespace hbe {

boost::intrusive_ptr<VideoClip> VideoClip::Create(boost::intrusive_ptr<MediaReader> reader)
{
    return new VideoClip(std::move(reader));
}

VideoClip::VideoClip(boost::intrusive_ptr<MediaReader> reader) : reader_(std::move(reader)) {}
VideoClip::~VideoClip() = default;

boost::intrusive_ptr<MediaReader> VideoClip::GetReader() const { return reader_; }

boost::intrusive_ptr<AudioSourceSequenceClip>
AudioSourceSequenceClip::Create(boost::intrusive_ptr<AudioSourceSequence> trueSequence)
{
    return new AudioSourceSequenceClip(std::move(trueSequence));
}

AudioSourceSequenceClip::AudioSourceSequenceClip(boost::intrusive_ptr<AudioSourceSequence> trueSequence)
    : trueSequence_(std::move(trueSequence))
{
}
AudioSourceSequenceClip::~AudioSourceSequenceClip() = default;

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequenceClip::GetTrueAudioSourceSequence() const
{
    return trueSequence_;
}

} // namespace hbe
