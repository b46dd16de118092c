#pragma once
// An audio-CD layout: tracks in disc order, each a range of an audio sequence with the pause
// before it, and the disc's CD-Text and genre code. Its audio is always what a disc holds, 44,100
// Hz 16-bit stereo; a track's source may be of any rate and is converted when burned (its
// conformed audio). Its duration is the tracks' lengths and pauses. Model object of the main
// thread.
//
// A track belongs to the sequence that made it, in the order or not: the setters take a track made
// by CreateCDTrack before it is placed and refuse a track of another sequence. Starts, lengths and
// pauses are never negative and their sum always fits 64 bits: a change that would break either
// changes nothing and answers false. Lengths and pauses are whole CD frames, so every track starts
// on a frame of the disc and the limits count what the disc holds.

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
    /// Tracks a disc holds.
    static constexpr int kMaxTrackCount = 99;
    /// 78 minutes (351,000 frames) and 80 minutes (360,000 frames), in samples.
    static constexpr int64_t k78MinuteSamples = 351000 * kSamplesPerFrame;
    static constexpr int64_t kDiscSamples = 360000 * kSamplesPerFrame;

    /// A pause in whole CD frames: the nearest frame, a half frame up (a count a frame short of the
    /// 64-bit limit goes down). Negative counts are not pauses and come back unchanged.
    static int64_t RoundPauseToFrames(int64_t samples);

    using TrackVector = std::vector<boost::intrusive_ptr<CDTrack>>;
    using const_iterator = TrackVector::const_iterator;

    /// (layout, track): a track's CD-Text or genre code changed; fires on the main thread when the
    /// setter is asked to notify.
    using TrackChangedSignal = boost::signals2::signal<void(boost::intrusive_ptr<CDSequence>, boost::intrusive_ptr<CDTrack>)>;

    explicit CDSequence(const zvcore::UTF16String& name);

    /// 44,100 Hz, stereo, 16-bit, whatever the tracks' sources hold.
    AudioFormat GetAudioFormat() const override;
    int GetChannelCount() const override { return kChannelCount; }
    int GetSampleRate() const override { return kSampleRate; }
    /// The placed tracks' lengths and pauses summed, in samples.
    int64_t GetDuration() const override { return duration_; }

    // --- making and placing tracks. Changes of the order, of a placed track's range or pause are
    // reported as an audio change from the first position that moved to the end.

    /// A track of [start, start + length) of the audio (any rate and channel count, positions at
    /// 44,100 Hz), the length rounded up to whole CD frames, not yet in the order. Null for no
    /// audio, a negative start or length, or a range past the 64-bit limit.
    boost::intrusive_ptr<CDTrack> CreateCDTrack(const boost::intrusive_ptr<AudioSourceSequence>& audio, int64_t start,
                                                int64_t length);
    /// CreateCDTrack and an append, for disc audio alone: null (and nothing appended) for no
    /// audio, audio that is not 44,100 Hz stereo, a negative start, a start past the audio's end
    /// or a length below 1.
    boost::intrusive_ptr<CDTrack> AppendCDTrack(const boost::intrusive_ptr<AudioSourceSequence>& audio,
                                               int64_t start, int64_t length);
    /// The order becomes `tracks`. False, nothing changed, for a null track, a track of another
    /// sequence, one listed twice, or a duration past the 64-bit limit.
    bool SetCDTrackVector(const TrackVector& tracks);
    /// The tracks in disc order.
    const TrackVector& GetCDTrackVector() const { return tracks_; }
    const_iterator CDTrackBegin() const { return tracks_.cbegin(); }
    const_iterator CDTrackEnd() const { return tracks_.cend(); }
    int GetCDTrackCount() const { return int(tracks_.size()); }
    bool HasTracks() const { return !tracks_.empty(); }
    /// Takes the track out of the order; it stays this sequence's and may be placed again. False
    /// when it is not in the order.
    bool RemoveCDTrack(const boost::intrusive_ptr<CDTrack>& track);
    void RemoveAllCDTracks();
    /// 1-based; 0 for a track not in the order.
    int GetTrackNumberFromCDTrack(const boost::intrusive_ptr<CDTrack>& track) const;
    /// Null for a number outside 1 to the track count.
    boost::intrusive_ptr<CDTrack> GetCDTrackFromTrackNumber(int number) const;

    // --- a track's range, texts, genre code and pause; `notify` reports the change

    /// The length is rounded up to whole CD frames.
    bool SetTrackRange(const boost::intrusive_ptr<CDTrack>& track, int64_t start, int64_t length, bool notify);
    /// A track's CD-Text item (1 to 8; item 0 is the disc's alone); with notify the track-changed
    /// signal fires when the text changed. False for an item outside 1 to 8.
    bool SetTrackProperty(const boost::intrusive_ptr<CDTrack>& track, CDTextID id, const zvcore::UTF16String& text,
                          bool notify);
    bool SetTrackGenreCode(const boost::intrusive_ptr<CDTrack>& track, uint16_t code, bool notify);
    /// The pause is rounded to whole CD frames (RoundPauseToFrames) before it is checked and kept.
    bool SetTrackPause(const boost::intrusive_ptr<CDTrack>& track, int64_t pause, bool notify);
    /// The audio written in place of the track's source (null: the source again).
    bool SetTrackConformedAudio(const boost::intrusive_ptr<CDTrack>& track,
                                const boost::intrusive_ptr<AudioSourceSequence>& audio);
    /// Every placed track's conformed audio goes.
    void ClearConformedSources();

    // --- the disc

    /// The disc's CD-Text items, 0 to 8. False for another item.
    bool SetDiscProperty(CDTextID id, const zvcore::UTF16String& text);
    /// Empty when unset or not an item.
    zvcore::UTF16String GetDiscProperty(CDTextID id) const;
    const CDTextItems& GetDiscProperties() const { return discText_; }
    uint16_t GetDiscGenreCode() const { return discGenreCode_; }
    void SetDiscGenreCode(uint16_t code) { discGenreCode_ = code; }

    // --- limits

    /// Whether the tracks and their pauses play longer than 78 minutes.
    bool IsBeyond78Min() const { return duration_ > k78MinuteSamples; }
    /// More than 99 tracks, or tracks and pauses longer than 80 minutes: more than a disc takes.
    bool ExceedsLimit() const { return GetCDTrackCount() > kMaxTrackCount || duration_ > kDiscSamples; }

    TrackChangedSignal& GetTrackChangedSignal() { return trackChanged_; }

    ~CDSequence() override;

private:
    bool Owns(const boost::intrusive_ptr<CDTrack>& track) const;
    /// The duration of `tracks`; false past the limit.
    static bool SumDuration(const TrackVector& tracks, int64_t& sum);
    /// The duration with one placed track's length and pause replaced; false past the limit.
    bool ReplacedDuration(const CDTrack& changed, int64_t length, int64_t pause, int64_t& sum) const;
    /// Reports the change of the order from the first track that is not where it was.
    void NotifyFrom(size_t firstChanged, int64_t oldDuration);

    const uint64_t serial_;
    TrackVector tracks_;
    int64_t duration_ = 0;
    CDTextItems discText_;
    uint16_t discGenreCode_ = 0;
    TrackChangedSignal trackChanged_;
};

} // namespace hbe
