#pragma once
// The level scan of the click remover over a range of the group's channels: every channel is
// scanned for clicks (samples far above what the samples before them predict, against the
// residual's running floor), and the threshold that separates the clicks from everything else is
// found over all of them. The effect gets the levels on the main thread, before any finished slot
// runs: "ThresholdDb" (dB above the floor), and with all levels also "FloorDb" (dB of full scale).
// A failed or cancelled scan leaves the effect as it was. Nothing is rendered.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncSequenceRenderOperation.h"
#include "zvaudiodsp/ClickDetector.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hbe {

class ClickPopScansOperation final : public AsyncSequenceRenderOperation {
public:
    ClickPopScansOperation(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& effect,
                           const zvcore::UTF16String& progressDescription,
                           const zvcore::UTF16String& generalDescription,
                           const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                           const AudioSourceChannelGroup& channels, int64_t start, int64_t length, bool allLevels);
    ~ClickPopScansOperation() override;

    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& GetAudioFilter() const { return effect_; }
    bool GetFindAllLevels() const { return allLevels_; }
    /// The levels found, once the scan completed.
    bool GetLevels(dsp::clicks::ClickLevels& levels) const;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    void ApplyLevels();

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> effect_;
    bool allLevels_;
    bool found_ = false;
    dsp::clicks::ClickLevels levels_;
};

} // namespace hbe
