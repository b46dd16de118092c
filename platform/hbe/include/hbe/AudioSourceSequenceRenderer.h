#pragma once
// Renders a sequence front to back through the live effect set on it (SetAudioComponent), the way
// playback would hear it, for a caller that takes the result chunk by chunk: the effect's own
// real-time form over consecutive blocks, and its latency taken up, so that output sample k is
// the effect's answer to input sample k (a look-ahead limiter does not shift the audio). Past the
// sequence's end the effect hears silence. The buffers handed out are the renderer's own, valid
// until the next call.
//
// Use: Create, Start, GetAudioData for consecutive positions, Finish. Any one thread at a time;
// the sequence must not change while it renders.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hbe {

class AudioSourceSequence;

class AudioSourceSequenceRenderer : public zvcore::utility::RefCountedObject {
public:
    /// The output takes the sequence's channels at its rate (`format` names the float output the
    /// caller writes; the renderer hands out 32-bit float whatever it says). `context` 1: an
    /// offline render. Null for a null sequence.
    static boost::intrusive_ptr<AudioSourceSequenceRenderer> Create(const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                                    const AudioFormat& format, int context);
    ~AudioSourceSequenceRenderer() override;

    /// Begins a render of [from, to) in chunks of at most `maxChunk` samples; with `processed`
    /// through the sequence's effect (prepared here), else the audio as it is. `startOffset` and
    /// `preview` are kept for the caller's bookkeeping and change nothing. False for an empty or
    /// inverted range, a chunk size outside 1 .. 2^24, or an effect that cannot prepare.
    bool Start(int64_t from, int64_t to, int64_t startOffset, int32_t maxChunk, bool processed, bool preview);
    /// The next `count` samples (at most the chunk size) from `position`, which must follow the
    /// last chunk (the range's start first). `buffers` receives one pointer per channel into the
    /// renderer's buffers. False out of order, past the range or before Start.
    bool GetAudioData(int64_t position, int64_t count, std::vector<float*>& buffers, bool flag1, bool flag2,
                      bool flag3);
    /// Ends the render: the effect forgets what it kept.
    void Finish();

    /// The samples the effect lags by, taken up in the output; 0 without an effect.
    int GetLatency() const { return latency_; }

private:
    AudioSourceSequenceRenderer(boost::intrusive_ptr<AudioSourceSequence> sequence, const AudioFormat& format);
    /// Reads and processes one more block into the queue.
    bool RenderBlock();

    boost::intrusive_ptr<AudioSourceSequence> sequence_;
    AudioFormat format_;
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter_;
    int channels_ = 0;
    int32_t chunk_ = 0;
    int latency_ = 0;
    bool started_ = false;
    int64_t to_ = 0;
    int64_t next_ = 0;      // the position GetAudioData takes next
    int64_t readAt_ = 0;    // the input position the next block reads
    int64_t toDiscard_ = 0; // output samples of the latency still to drop
    std::vector<std::vector<float>> queue_; // processed samples not handed out yet, per channel
    std::vector<std::vector<float>> out_;
    std::vector<std::vector<float>> block_; // one block's input, processed in place
    std::vector<float*> blockPointers_;
};

} // namespace hbe
