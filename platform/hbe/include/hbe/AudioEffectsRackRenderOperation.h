#pragma once
// The effects of a sequence rendered over the range of the group's channels: its real-time
// preview component first, then, unless the rack is bypassed, the effect of every powered slot of
// its rack in slot order, each run as a filter render runs its effect (block after block in time
// order, state kept). With nothing to render the audio is handed on unchanged. A cancelled
// render keeps the contiguous prefix it rendered.
//
// The effects are cloned when the sequence is given (main thread), so edits of the rack after
// that do not reach the render. An effect that cannot process the audio in real time fails the
// operation clearly. On a sequence limited to a region of frequencies, the region's content alone
// is replaced by the effects' rendering.

#include <vector>

#include "hbe/AsyncSequenceRenderOperation.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hbe {

class AudioEffectsRackRenderOperation final : public AsyncSequenceRenderOperation {
public:
    AudioEffectsRackRenderOperation(const zvcore::UTF16String& progressDescription,
                                    const zvcore::UTF16String& generalDescription,
                                    const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                    const AudioSourceChannelGroup& channels, int64_t start, int64_t length);
    ~AudioEffectsRackRenderOperation() override;

    /// How many effects the render runs (the preview component and the powered slots taken).
    size_t GetEffectCount() const { return effects_.size(); }

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    std::vector<boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>> effects_; // clones, in order
};

} // namespace hbe
