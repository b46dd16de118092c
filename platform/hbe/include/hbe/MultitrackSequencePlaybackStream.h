#pragma once
// The stream a player of a multitrack session sends to the device: the session's mix. Its length
// is the session's time line; a looping pass may instead loop on the content (the end of the
// last clip) when asked. A pass renders through the stream's renderer from a snapshot taken when
// it starts; while a pass holds it, every change of the session's clips, tracks, outputs or
// length renews the snapshot (once per turn of the main thread). A change of the session's length
// is the stream's.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include <boost/intrusive_ptr.hpp>

#include "hbe/MultitrackSequence.h"
#include "hbe/MultitrackSequenceRenderer.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvplayer/AudioPlaybackStream.h"

namespace hbe {

class MultitrackSequence;

class MultitrackSequencePlaybackStream : public zvcore::utility::RefCountedObject,
                                         public zvplayer::AudioPlaybackStream {
public:
    explicit MultitrackSequencePlaybackStream(boost::intrusive_ptr<MultitrackSequence> sequence);
    ~MultitrackSequencePlaybackStream() override;

    /// The session played; never null.
    boost::intrusive_ptr<MultitrackSequence> GetMultitrackSequence() const { return sequence_; }

    int64_t GetDuration() const override;
    double GetTimeScale() const override;
    void SetInputMonitoring(bool on) override { inputMonitoring_ = on; }
    /// A clip track of the session is armed for recording.
    bool IsArmedForRecord() const;
    bool IsInputMonitoring() const { return inputMonitoring_; }

    /// What renders the session's mix for this stream; never null.
    boost::intrusive_ptr<MultitrackSequenceRenderer> GetMultitrackSequenceRenderer() const { return renderer_; }

    /// Main thread: a fresh snapshot of the session for a pass, rendered by the stream's
    /// renderer on the pass's worker.
    std::unique_ptr<zvplayer::AudioRenderSource> CreateRenderSource() const override;

    /// Loops end at the end of the content rather than the time line. Kept as given; false until
    /// set.
    void SetLoopOnContentDuration(bool loop) { loopOnContentDuration_ = loop; }
    bool GetLoopOnContentDuration() const { return loopOnContentDuration_; }

    // --- recording (main thread)
    /// Where a pass hands the input frames it records: (time-line position at which the first was
    /// played, the pass's loop-backs by then, one plane per input channel, count). Pass's worker.
    using Recorder = std::function<void(int64_t, uint64_t, const float* const*, int32_t, int32_t)>;
    /// Begins recording the pass's input: every armed clip of an armed clip track with an input
    /// gets a new recorded file (its track's input port picks, by channel label, the input
    /// channels it takes; a port the device lacks feeds nothing). A frame reaches a clip when the
    /// time line was inside the clip as it was played (a clip without a punch region takes
    /// everything after its start), at the place in the file of that time-line position: the
    /// file's frame 0 is the clip's start. Each loop pass goes after the one before it: a clip
    /// with a punch region takes pass n (counted from `loopBacks`, the loop-backs of the pass
    /// heard before this recording) at n times its duration, so that moving its in-point on by
    /// its duration at each loop-back shows the newest pass; a clip without one takes each pass
    /// after the end of what it holds. Returns where the pass hands its input frames (one plane
    /// per channel of `inputChannels`); empty when no clip records.
    Recorder BeginRecording(int32_t inputChannels, uint64_t loopBacks);
    /// Ends it, once nothing hands frames any more: each clip's file holds what it received; the
    /// audio goes into the clip's source sequence (the recording document's) and is written as a
    /// WAV file to the clip's recorded file path, in its recording sample type.
    void EndRecording();
    /// A take whose WAV file could not be written as the recording ended: its path and the cause.
    struct TakeWriteFailure {
        zvcore::UTF16String path;
        std::string why;
    };
    /// The failures of the recordings ended since the last call, which takes them.
    std::vector<TakeWriteFailure> TakeWriteFailures();
    /// The clip tracks (their indices in the session's audio clip tracks) that take a recording
    /// now, in order; empty between recordings.
    std::vector<int32_t> GetRecordingTrackIndices() const { return recordingTracks_; }
    /// The buffer the recorded input passes through on its way to the tracks' files, shared by
    /// every track: its capacity and fill as the recording player counts them (its ring of input
    /// frames); 0, 0 while nothing records.
    void GetRecordingBufferSizeInfo(int64_t& capacity, int64_t& used) const;
    /// Where those figures come from: set by the player while its pass records, empty otherwise.
    using BufferSizeInfo = std::function<void(int64_t& capacity, int64_t& used)>;
    void SetRecordingBufferSizeInfo(BufferSizeInfo info) { bufferSizeInfo_ = std::move(info); }

private:
    struct RecordingTake;
    std::vector<std::shared_ptr<RecordingTake>> takes_;
    std::vector<TakeWriteFailure> writeFailures_;
    std::vector<int32_t> recordingTracks_;
    BufferSizeInfo bufferSizeInfo_;

    const boost::intrusive_ptr<MultitrackSequence> sequence_;
    const boost::intrusive_ptr<MultitrackSequenceRenderer> renderer_;
    std::atomic<bool> inputMonitoring_{false};
    std::atomic<bool> loopOnContentDuration_{false};

    // renewing the snapshot while a pass holds it (main thread)
    struct Renewal;
    void OnSessionChanged();
    std::shared_ptr<Renewal> renewal_;
    std::vector<boost::signals2::scoped_connection> connections_;
};

} // namespace hbe
