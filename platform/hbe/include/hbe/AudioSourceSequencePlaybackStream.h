#pragma once
// The stream a player of one audio source sequence sends to the device: the sequence it plays,
// which of its channels a recording pass writes into, and the recording itself.
//
// Recording: the player begins a recording pass at its position (BeginRecording) and ends it when
// it stops. The pass writes what the audio input source is fed to a new temporary file of the
// run's folder (the source's audio file interface, a PlayerAudioFileInterface, names it), on the
// pushing thread; on the main thread each pushed buffer is put into the sequence at the record
// position, over the audio there or appended, and the recording-block signal fires. Input channel
// c goes to channel c of the sequence when that channel is enabled for recording. Recorded
// buffers of one region of the file are kept as one piece of the sequence, so a long recording
// stays a few pieces per minute.

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvplayer/AudioPlaybackStream.h"

namespace hbe {

class AudioInputSource;
class AudioSourceSequence;
class RecordingBlockSignal;

/// Made by the player of a sequence (NewPlayerFactory), which owns it. The channel flags are set
/// on the main thread and may be read on the device's thread.
class AudioSourceSequencePlaybackStream : public zvcore::utility::RefCountedObject, public zvplayer::AudioPlaybackStream {
public:
    explicit AudioSourceSequencePlaybackStream(boost::intrusive_ptr<AudioSourceSequence> sequence);
    ~AudioSourceSequencePlaybackStream() override;

    /// The sequence played; never null.
    boost::intrusive_ptr<AudioSourceSequence> GetAudioSourceSequence() const;

    /// One flag per channel: the channels a recording writes into. Kept as given; empty (every
    /// channel) until set. A running pass keeps the channels it began with.
    void SetEnabledChannelsForRecording(const std::vector<bool>& channels);
    std::vector<bool> GetEnabledChannelsForRecording() const;

    void SetInputMonitoring(bool on) override;
    bool IsInputMonitoring() const;

    /// Main thread: the sequence's audio as it is now (its block references), for a pass.
    std::unique_ptr<zvplayer::AudioRenderSource> CreateRenderSource() const override;

    /// The sequence's duration now, in its samples.
    int64_t GetDuration() const override;
    /// The sequence's sample rate.
    double GetTimeScale() const override;

    // --- recording (main thread)
    /// The input recorded from; null (nothing is recorded) until set. Setting another ends a
    /// running pass.
    void SetAudioInputSource(boost::intrusive_ptr<AudioInputSource> source);
    boost::intrusive_ptr<AudioInputSource> GetAudioInputSource() const;
    /// Begins a pass whose first frame goes to `position` (below 0: 0; past the end, reached
    /// through silence). False, recording nothing, without an input, for an input at another
    /// rate than the sequence's, or when the run's folder has no room for the file.
    bool BeginRecording(int64_t position);
    /// Ends the pass: later input goes nowhere; buffers pushed before still arrive.
    void EndRecording();
    /// Where the running pass's first frame goes, shared: the one who feeds the input may move it
    /// (from any thread) before the first frame is pushed, when capture began later than the
    /// position the pass was begun at. Null without a pass.
    std::shared_ptr<std::atomic<int64_t>> GetRecordingStart() const;
    /// The recording buffer's capacity and fill: the input frames taken from the device that have
    /// not reached the pass's file yet, as the player recording into the stream counts them (its
    /// ring of input frames); 0, 0 while nothing records.
    void GetRecordingBufferSizeInfo(int64_t& capacity, int64_t& used) const;
    /// Where those figures come from: set by the player while its pass records, empty otherwise.
    using BufferSizeInfo = std::function<void(int64_t& capacity, int64_t& used)>;
    void SetRecordingBufferSizeInfo(BufferSizeInfo info);
    /// Fires on the main thread for every recorded buffer, once it lies in the sequence.
    RecordingBlockSignal& GetRecordingSourceBlockSelectionReadySignal();

private:
    struct Pass;
    /// Puts frames [offset, offset + count) of the pass's file into the sequence and announces
    /// them.
    void PlaceRecordedFrames(Pass& pass, int64_t offset, int64_t count);
    /// Whether the sequence still holds the pass's frames [from, to) where the pass put them.
    bool StillHoldsRecorded(const Pass& pass, int64_t from, int64_t to) const;

    const boost::intrusive_ptr<AudioSourceSequence> sequence_;
    mutable std::mutex mutex_;
    std::vector<bool> enabledChannels_;
    bool inputMonitoring_ = false;
    BufferSizeInfo bufferSizeInfo_;

    // recording: main thread
    boost::intrusive_ptr<AudioInputSource> input_;
    std::shared_ptr<Pass> pass_;
    /// Points at the stream while it lives; passes whose buffers are still on their way hold it.
    std::shared_ptr<AudioSourceSequencePlaybackStream*> self_;
    std::unique_ptr<RecordingBlockSignal> recordingBlock_;
};

} // namespace hbe
