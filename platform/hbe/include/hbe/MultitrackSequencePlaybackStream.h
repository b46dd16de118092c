#pragma once
// The stream a player of a multitrack session sends to the device: the session's mix. Its length
// is the session's time line; a looping pass may instead loop on the content (the end of the
// last clip) when asked.

#include <atomic>
#include <cstdint>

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
    bool IsInputMonitoring() const { return inputMonitoring_; }

    /// What renders the session's mix for this stream; never null.
    boost::intrusive_ptr<MultitrackSequenceRenderer> GetMultitrackSequenceRenderer() const { return renderer_; }

    /// The session's mix renders through the offline mixer, which this back end does not have
    /// yet: a pass of a session is refused rather than played silent.
    bool CanRender() const override { return false; }

    /// Loops end at the end of the content rather than the time line. Kept as given; false until
    /// set.
    void SetLoopOnContentDuration(bool loop) { loopOnContentDuration_ = loop; }
    bool GetLoopOnContentDuration() const { return loopOnContentDuration_; }

private:
    const boost::intrusive_ptr<MultitrackSequence> sequence_;
    const boost::intrusive_ptr<MultitrackSequenceRenderer> renderer_;
    std::atomic<bool> inputMonitoring_{false};
    std::atomic<bool> loopOnContentDuration_{false};
};

} // namespace hbe
