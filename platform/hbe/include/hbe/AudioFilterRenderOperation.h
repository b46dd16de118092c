#pragma once
// A real-time effect rendered over the range of the group's channels: the effect processes the
// channels together, block after block in time order, keeping its state from one block to the
// next (AudioFilter's real-time form). The output is as long as the range.
//
// The effect is cloned when the operation is made (main thread), so later changes of its settings
// do not reach the render. A cancelled render keeps the contiguous prefix it rendered. It fails
// clearly for an effect that cannot process the audio in real time. On a sequence limited to a
// region of frequencies, the region's content alone is replaced by the effect's rendering.

#include "hbe/AsyncSequenceRenderOperation.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hbe {

class AudioFilterRenderOperation final : public AsyncSequenceRenderOperation {
public:
    AudioFilterRenderOperation(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& component,
                               const zvcore::UTF16String& progressDescription,
                               const zvcore::UTF16String& generalDescription,
                               const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                               const AudioSourceChannelGroup& channels, int64_t start, int64_t length);
    ~AudioFilterRenderOperation() override;

    /// The effect as given (the render uses its own clone).
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> GetAudioFilter() const;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> component_;
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> clone_;
};

} // namespace hbe
