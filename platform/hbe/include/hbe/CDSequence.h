#pragma once
// An audio-CD layout: tracks in disc order, each a range of an audio sequence, and the disc's
// CD-Text. Its audio is always what a disc holds, 44,100 Hz 16-bit stereo, and its duration is the
// sum of its tracks. Model object of the main thread.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/AudioSequence.h"
#include "hbe/CDTrack.h"

namespace hbe {

class AudioSourceSequence;

class CDSequence : public AudioSequence {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannelCount = 2;
    /// Samples per channel in one CD frame (1/75 s).
    static constexpr int64_t kSamplesPerFrame = 588;

    /// (layout, track): a track's CD-Text changed; fires on the main thread when the setter is
    /// asked to notify.
    using TrackChangedSignal = boost::signals2::signal<void(boost::intrusive_ptr<CDSequence>, boost::intrusive_ptr<CDTrack>)>;

    explicit CDSequence(const zvcore::UTF16String& name);

    /// 44,100 Hz, stereo, 16-bit, whatever the tracks' sources hold.
    AudioFormat GetAudioFormat() const override;
    int GetChannelCount() const override { return kChannelCount; }
    int GetSampleRate() const override { return kSampleRate; }
    /// The tracks' lengths summed, in samples.
    int64_t GetDuration() const override { return duration_; }

    /// Appends a track of [start, start + length) of the audio, the length rounded up to whole CD
    /// frames; what lies past the audio's end is silence. Null (and nothing appended) for no
    /// audio, audio that is not 44,100 Hz stereo, a negative start, a start past the audio's end
    /// or a length below 1. Reported as audio inserted at the old end.
    boost::intrusive_ptr<CDTrack> AppendCDTrack(const boost::intrusive_ptr<AudioSourceSequence>& audio,
                                               int64_t start, int64_t length);
    int GetCDTrackCount() const { return int(tracks_.size()); }
    /// The tracks in disc order.
    const std::vector<boost::intrusive_ptr<CDTrack>>& GetCDTrackVector() const { return tracks_; }

    /// Sets a track's CD-Text item (1 to 8; item 0 is the disc's alone); with notify the
    /// track-changed signal fires when the text changed. False for a track of another layout or
    /// an item outside 1 to 8.
    bool SetTrackProperty(const boost::intrusive_ptr<CDTrack>& track, CDTextID id, const zvcore::UTF16String& text,
                          bool notify);
    /// The disc's CD-Text items, 0 to 8. False for another item.
    bool SetDiscProperty(CDTextID id, const zvcore::UTF16String& text);
    /// Empty when unset or not an item.
    zvcore::UTF16String GetDiscProperty(CDTextID id) const;
    const CDTextItems& GetDiscProperties() const { return discText_; }

    TrackChangedSignal& GetTrackChangedSignal() { return trackChanged_; }

    ~CDSequence() override;

private:
    std::vector<boost::intrusive_ptr<CDTrack>> tracks_;
    int64_t duration_ = 0;
    CDTextItems discText_;
    TrackChangedSignal trackChanged_;
};

} // namespace hbe
