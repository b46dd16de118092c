#pragma once
// The sequence of a multitrack session: its name, the channel layout and sample rate of its mix,
// the sample type its recordings and mixdowns are written in, the length of its time line and its
// video tracks. Model object of the main thread.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSequence.h"
#include "hbe/VideoTrackGroup.h"

namespace hbe {

class MultitrackSequence : public AudioSequence {
public:
    /// An empty session: no tracks, length 0, 32-bit float. Null for a rate below 1 or an empty
    /// layout.
    static boost::intrusive_ptr<MultitrackSequence> Create(const zvcore::UTF16String& name,
                                                           const zvmediatypes::AudioChannelLayout& layout,
                                                           int sampleRate);

    AudioFormat GetAudioFormat() const override { return format_; }
    int GetChannelCount() const override { return format_.GetChannelCount(); }
    int GetSampleRate() const override { return format_.GetSampleRate(); }
    /// The length of the time line, in samples.
    int64_t GetDuration() const override { return duration_; }
    /// A negative length counts as 0.
    void SetDuration(int64_t duration);

    /// Reported as a format change when it differs.
    void SetSampleType(pliox::AudioSampleType type);

    /// Never null.
    boost::intrusive_ptr<VideoTrackGroup> GetVideoTrackGroup() const { return videoTracks_; }
    /// VideoTrackGroup::InsertVideoClipTrack on the group.
    bool InsertVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track, size_t index);

private:
    MultitrackSequence(const zvcore::UTF16String& name, const AudioFormat& format);
    ~MultitrackSequence() override;

    AudioFormat format_;
    int64_t duration_ = 0;
    boost::intrusive_ptr<VideoTrackGroup> videoTracks_;
};

} // namespace hbe
