#include "hbe/AnalyzeStatisticsOperation.h"

#include <algorithm>

#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "render/ComputePool.h"
#include "render/SequenceRenderData.h"
#include "zvaudiodsp/StatisticsScan.h"

namespace hbe {

namespace {

// Loudness weights of the group's channels by their labels; the layout's own by count when a
// channel has none.
std::vector<double> LoudnessWeights(const AudioSourceChannelGroup& group)
{
    std::vector<double> weights;
    for (const auto& [index, channel] : group) {
        const auto label = channel ? channel->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown;
        switch (label) {
        case zvmediatypes::kAudioChannel_Unknown:
            return dsp::DefaultLoudnessWeights(int(group.size()));
        case zvmediatypes::kAudioChannel_LFE:
            weights.push_back(0.0);
            break;
        case zvmediatypes::kAudioChannel_LeftSurround:
        case zvmediatypes::kAudioChannel_RightSurround:
        case zvmediatypes::kAudioChannel_CenterSurround:
        case zvmediatypes::kAudioChannel_LeftSide:
        case zvmediatypes::kAudioChannel_RightSide:
            weights.push_back(1.41);
            break;
        default:
            weights.push_back(1.0);
        }
    }
    return weights;
}

} // namespace

void AnalyzeStatisticsOperation::StatisticResultData::Clear()
{
    channelStatistics.clear();
    loudness = float(dsp::kSilenceDb);
}

AnalyzeStatisticsOperation::AnalyzeStatisticsOperation(const zvcore::UTF16String& progressDescription,
                                                       const zvcore::UTF16String& generalDescription,
                                                       const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                       const AudioSourceChannelGroup& channels, int64_t start,
                                                       int64_t length)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length)
{
    if (sequence)
        SetAudioSourceSequence(sequence);
}

AnalyzeStatisticsOperation::~AnalyzeStatisticsOperation() = default;

void AnalyzeStatisticsOperation::Initialize(double rmsWindowWidthInMilliseconds, bool rmsHasSquareWaveAsReference,
                                            bool accountForDC)
{
    std::lock_guard lock(Data().mutex);
    if (Data().taken)
        return; // the scan reads these with its input
    rmsWindowMs_ = rmsWindowWidthInMilliseconds;
    squareReference_ = rmsHasSquareWaveAsReference;
    accountForDC_ = accountForDC;
}

AnalyzeStatisticsOperation::StatisticResultData AnalyzeStatisticsOperation::GetStatisticResultData() const
{
    std::lock_guard lock(Data().mutex);
    return result_;
}

void AnalyzeStatisticsOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    detail::CaptureGroup(Data(), sequence, GetStart(), GetStart() + GetLength());
}

void AnalyzeStatisticsOperation::Render()
{
    RenderData& d = Data();
    if (!(rmsWindowMs_ > 0.0))
        detail::FailRender(u"The RMS window must be wider than 0 ms.");
    if (GetLength() <= 0 || d.group.empty())
        detail::FailRender(u"There is nothing to measure: the range or the channels are empty.");
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const std::vector<const detail::ChannelSnapshot*> inputs = detail::InputSnapshots(d, keys);

    dsp::StatisticsScanSettings settings;
    settings.sampleRate = d.format.GetSampleRate();
    settings.rmsWindowMs = rmsWindowMs_;
    settings.rmsHasSquareWaveAsReference = squareReference_;
    settings.accountForDC = accountForDC_;
    settings.bitsPerSample = 32; // the samples show how many bits they use
    settings.loudnessWeights = LoudnessWeights(d.group);

    dsp::ScanControl control;
    control.parallelFor = detail::ComputeParallelFor();
    control.isCancelled = [this] { return IsCancelRequested(); };
    float reported = 0.0f;
    control.progress = [&](double share) {
        const float p = float(std::clamp(share, 0.0, 1.0) * 100.0);
        if (p > reported) {
            reported = p;
            SetProgress(p);
        }
    };
    dsp::StatisticsScanResult scan;
    const bool ok = dsp::ScanStatistics(
        settings, int(keys.size()), GetLength(),
        [&](int channel, int64_t position, int64_t count, float* out) {
            inputs[size_t(channel)]->Read(position, count, out);
            return true;
        },
        control, scan);
    if (!ok) {
        if (IsCancelRequested())
            return; // no result
        detail::FailRender(u"The statistics could not be measured.");
    }
    StatisticResultData result;
    for (size_t c = 0; c < keys.size() && c < scan.channels.size(); ++c)
        result.channelStatistics[keys[c]] = std::make_shared<dsp::StatData>(std::move(scan.channels[c]));
    result.loudness = float(scan.loudness);
    std::lock_guard lock(d.mutex);
    result_ = std::move(result);
}

} // namespace hbe
