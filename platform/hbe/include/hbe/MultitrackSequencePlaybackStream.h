#pragma once
// The stream a player of a multitrack session sends to the device: the session's mix. Its length
// is the session's time line; a looping pass may instead loop on the content (the end of the
// last clip) when asked. A pass renders through the stream's renderer from a snapshot taken when
// it starts; while a pass holds it, every change of the session's clips, tracks, outputs or
// length renews the snapshot (once per turn of the main thread).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include <boost/intrusive_ptr.hpp>

#include "hbe/MultitrackSequence.h"
#include "hbe/MultitrackSequenceRenderer.h"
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
    /// Begins recording the pass's input from `position`: every armed clip of an armed clip track
    /// with an input gets a new recorded file (its track's input port picks, by channel label,
    /// the input channels it takes; a port the device lacks feeds nothing). Frames reach a clip
    /// while the time line is inside it (a clip without a punch region takes everything after its
    /// start). Returns where the pass hands its input frames (one plane per channel of
    /// `inputChannels`, on the pass's worker); empty when no clip records.
    std::function<void(const float* const*, int32_t)> BeginRecording(int64_t position, int32_t inputChannels);
    /// Ends it, once nothing hands frames any more: each clip's file holds what it received; the
    /// audio goes into the clip's source sequence (the recording document's) and is written as a
    /// WAV file to the clip's recorded file path, in its recording sample type.
    void EndRecording();

private:
    struct RecordingTake;
    std::vector<std::shared_ptr<RecordingTake>> takes_;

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
