#pragma once
// Amplitude and loudness statistics of a range of the group's channels: levels, RMS windows, DC,
// clipping, bit depth, loudness and true peak per channel, and the integrated loudness of all of
// them (surround channels weighted 1.41, the LFE left out). Each channel's range is measured in
// pieces that run at once on the compute threads and are joined exactly. Positions in the result
// are samples from the range's start. Nothing is rendered.

#include <map>
#include <memory>
#include <vector>

#include "hbe/AsyncSequenceRenderOperation.h"
#include "zvaudiodsp/StatData.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {

class AnalyzeStatisticsOperation final : public AsyncSequenceRenderOperation {
public:
    /// The result: per channel index its statistics (an entry may be null), and the integrated
    /// loudness of the whole range over all channels in LUFS. An empty map means no result.
    struct StatisticResultData {
        std::map<int, std::shared_ptr<dsp::StatData>> channelStatistics;
        float loudness = float(dsp::kSilenceDb);

        void Clear();
        bool IsEmpty() const { return channelStatistics.empty(); }
    };

    AnalyzeStatisticsOperation(const zvcore::UTF16String& progressDescription,
                               const zvcore::UTF16String& generalDescription,
                               const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                               const AudioSourceChannelGroup& channels, int64_t start, int64_t length);
    ~AnalyzeStatisticsOperation() override;

    /// Before the start: the RMS window width in ms (a width that is not above 0 fails the scan),
    /// whether 0 dB RMS is a full-scale square wave (otherwise a full-scale sine), and whether the
    /// RMS figures leave out each channel's own DC offset.
    void Initialize(double rmsWindowWidthInMilliseconds, bool rmsHasSquareWaveAsReference, bool accountForDC);

    /// Before the start: measure the channels of `layout` instead of the group's, channel d the sum
    /// of the group's channels (in index order, c) each times gains[d * group size + c], as a mix
    /// lays them onto a track of that layout. The result's channels are then 0 up to layout.size()
    /// and the loudness weights are those of `layout`'s labels. Gains of another size fail the
    /// scan; an empty layout measures the group's channels as they are.
    void SetChannelMix(const zvmediatypes::AudioChannelLayout& layout, std::vector<float> gains);

    /// The result once the scan completed; empty before, and after a failed or cancelled scan.
    StatisticResultData GetStatisticResultData() const;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    double rmsWindowMs_ = 50.0;
    bool squareReference_ = true;
    bool accountForDC_ = true;
    zvmediatypes::AudioChannelLayout mixLayout_;
    std::vector<float> mixGains_;
    StatisticResultData result_; // guarded by the render data's mutex
};

} // namespace hbe
