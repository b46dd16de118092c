#pragma once
// What every audio sequence of the back end answers: its format, its three basic queries and its
// change signals.

#include <cstdint>
#include <mutex>
#include <unordered_set>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/AudioFormat.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioSourceSequenceClip;

class AudioSequence : public zvcore::utility::RefCountedObject {
public:
    /// (sequence, start, removed length, inserted length): the audio from start changed. An
    /// overwrite reports the same length removed and inserted; an insert removes 0; a removal
    /// inserts 0. Fires on the thread that edited (the main thread), after the edit is complete.
    using AudioChangedSignal =
        boost::signals2::signal<void(boost::intrusive_ptr<AudioSequence>, int64_t, int64_t, int64_t)>;
    /// (sequence, previous format, new format). Fires on the editing thread, after the change.
    using FormatChangedSignal = boost::signals2::signal<void(
        boost::intrusive_ptr<AudioSequence>, const AudioFormat&, const AudioFormat&)>;

    virtual AudioFormat GetAudioFormat() const = 0;
    virtual int GetChannelCount() const = 0;
    virtual int GetSampleRate() const = 0;
    /// Length in samples (every channel has this length).
    virtual int64_t GetDuration() const = 0;

    const zvcore::UTF16String& GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name) { name_ = name; }

    AudioChangedSignal& GetAudioChangedSignal() { return audioChanged_; }
    FormatChangedSignal& GetFormatChangedSignal() { return formatChanged_; }

    /// The clips playing the sequence (not owned), which hear its audio and format changes before
    /// the signals fire: one entry each rather than two signal connections, which an open of many
    /// clips over a few files would make. A clip leaves before it lets go of the sequence; adding
    /// one twice keeps one entry.
    void AddPlayingClip(AudioSourceSequenceClip* clip);
    void RemovePlayingClip(AudioSourceSequenceClip* clip);

protected:
    AudioSequence() = default;
    ~AudioSequence() override = default;

    void NotifyAudioChanged(int64_t start, int64_t removed, int64_t inserted);
    void NotifyFormatChanged(const AudioFormat& previous, const AudioFormat& now);

private:
    zvcore::UTF16String name_;
    AudioChangedSignal audioChanged_;
    FormatChangedSignal formatChanged_;
    // A clip only marks its track's pre-render stale when told, so it is told under the lock.
    std::mutex playingMutex_;
    std::unordered_set<AudioSourceSequenceClip*> playing_;

    void TellPlayingClips();
};

} // namespace hbe
