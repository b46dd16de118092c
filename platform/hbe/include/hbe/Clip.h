#pragma once
// A clip of a multitrack sequence: a stretch of one track's timeline that plays part of a media
// source. Held by intrusive_ptr; clipboards and actions keep the clip objects themselves.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioSourceSequence;
class MediaReader;

class Clip : public zvcore::utility::RefCountedObject {
protected:
    Clip() = default;
    ~Clip() override = default;
};

/// A clip of a video track: it shows the frames of a media file, read through its reader.
class VideoClip : public Clip {
public:
    /// A clip of the reader's picture; the reader may be null (an offline clip).
    static boost::intrusive_ptr<VideoClip> Create(boost::intrusive_ptr<MediaReader> reader);

    boost::intrusive_ptr<MediaReader> GetReader() const;

private:
    explicit VideoClip(boost::intrusive_ptr<MediaReader> reader);
    ~VideoClip() override;

    boost::intrusive_ptr<MediaReader> reader_;
};

/// An audio clip that plays a range of an audio source sequence. Its true sequence is the audio as
/// it was opened, before any stretching or remixing.
class AudioSourceSequenceClip : public Clip {
public:
    /// The sequence may be null (an offline clip).
    static boost::intrusive_ptr<AudioSourceSequenceClip> Create(boost::intrusive_ptr<AudioSourceSequence> trueSequence);

    boost::intrusive_ptr<AudioSourceSequence> GetTrueAudioSourceSequence() const;

private:
    explicit AudioSourceSequenceClip(boost::intrusive_ptr<AudioSourceSequence> trueSequence);
    ~AudioSourceSequenceClip() override;

    boost::intrusive_ptr<AudioSourceSequence> trueSequence_;
};

} // namespace hbe
