#pragma once
// Dynamic sound removal over the range of the group's channels: the spectral gate of the audio
// components' dynamic noise removal, run with a learned sound model (one model channel per
// channel of the group) and the settings given. The output is as long as the range; a cancelled
// render keeps the contiguous prefix it rendered.
//
// The model is copied when the operation is made (main thread), so a capture that changes the
// model meanwhile never reaches the render. A model that does not fit (no channel, a length that
// is not whole spectra) or a frame size the gate does not use fails the operation clearly. On a
// sequence limited to a region of frequencies, the region's content alone is replaced.

#include <array>
#include <vector>

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

class DynamicSoundRemovalOperation final : public AsyncSequenceRenderOperation {
public:
    /// The settings, in the order the constructor takes them.
    struct Arguments {
        int thresholdDb = 0; ///< where the gate lies above the model
        int releaseMs = 0;   ///< how fast a bin closes
        int reductionDb = 0; ///< how far a gated bin is lowered
        int attackMs = 0;    ///< how fast a bin opens
        int frameSize = 0;   ///< analysis frame in samples: the gate's own (2048) only
        int hopSize = 0;     ///< kept as given; the gate steps a quarter frame
        std::array<float, 4> weights{}; ///< kept as given; the gate has no use for them
        bool noiseOnly = false;         ///< the output is what the gate removed
        float gainDbOver20 = 0.0f;      ///< output gain, dB / 20
        int flags = 0;                  ///< kept as given
    };

    /// `modelData[c]` points at `modelLength` values of the model channel for the group's c-th
    /// channel; copied here.
    DynamicSoundRemovalOperation(const zvcore::UTF16String& progressDescription,
                                 const zvcore::UTF16String& generalDescription,
                                 const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                 const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                                 const float* const* modelData, int64_t modelLength, int thresholdDb, int releaseMs,
                                 int reductionDb, int attackMs, int frameSize, int hopSize, float weight0,
                                 float weight1, float weight2, float weight3, bool noiseOnly, float gainDbOver20,
                                 int flags);
    ~DynamicSoundRemovalOperation() override;

    const Arguments& GetArguments() const { return arguments_; }
    /// The copied model: one list of values per channel of the group.
    const std::vector<std::vector<float>>& GetModel() const { return model_; }

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    void RenderEveryFrequency(const std::function<bool()>& cancelled, const std::function<void(float)>& report);

    Arguments arguments_;
    std::vector<std::vector<float>> model_;
};

} // namespace hbe
