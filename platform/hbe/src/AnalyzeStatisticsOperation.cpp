/*
 * Measures level statistics per channel and one loudness for a range of a sequence, either on the
 * channels themselves or on a mix of them. Initialize and SetChannelMix must come before the input
 * is taken; later calls are ignored. Render turns the settings into a StatisticsScanSettings, lets
 * dsp::ScanStatistics pull samples through a callback and publishes the finished result under the
 * render data's mutex. GetStatisticResultData returns a copy of that result, which stays at its
 * initial state after a cancelled or failed scan.
 */
#include "hbe/AnalyzeStatisticsOperation.h"

#include <algorithm>

#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "render/ComputePool.h"
#include "render/SequenceRenderData.h"
#include "zvaudiodsp/StatisticsScan.h"

namespace hbe {

namespace {

// Loudness weights of channels by their labels; the layout's own by count when a channel has
// none.
std::vector<double> LoudnessWeights(const zvmediatypes::AudioChannelLayout& labels)
{
    // One weight per label, in label order, so weight i belongs to measured channel i.
    std::vector<double> weights;
    for (const auto label : labels) {
        switch (label) {
        // A single unknown label drops the weights gathered so far and uses the defaults by count
        // for the whole set: left, unknown gives the defaults for two channels, not a mixture of
        // both rules.
        case zvmediatypes::kAudioChannel_Unknown:
            return dsp::DefaultLoudnessWeights(int(labels.size()));
        // The low-frequency channel keeps its place with weight 0, so it adds nothing to the
        // loudness while later channels stay aligned with their weights.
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

zvmediatypes::AudioChannelLayout LabelsOf(const AudioSourceChannelGroup& group)
{
    zvmediatypes::AudioChannelLayout labels;
    // A group entry without a channel is labelled unknown, which makes LoudnessWeights fall back
    // to the defaults for the whole group.
    for (const auto& [index, channel] : group)
        labels.push_back(channel ? channel->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown);
    return labels;
}

} // namespace

void AnalyzeStatisticsOperation::StatisticResultData::Clear()
{
    channelStatistics.clear();
    // Silence is the floor in decibels; 0 would read as a loud signal.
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
    // Render reads these settings without the lock. That works because they can no longer change
    // once the input is taken.
    std::lock_guard lock(Data().mutex);
    if (Data().taken)
        return; // the scan reads these with its input
    rmsWindowMs_ = rmsWindowWidthInMilliseconds;
    squareReference_ = rmsHasSquareWaveAsReference;
    accountForDC_ = accountForDC;
}

void AnalyzeStatisticsOperation::SetChannelMix(const zvmediatypes::AudioChannelLayout& layout, std::vector<float> gains)
{
    std::lock_guard lock(Data().mutex);
    if (Data().taken)
        return;
    // The gains hold one row per output channel with one gain per source channel. A stereo pair
    // mixed to mono has one label and two gains, such as 0.5 and 0.5. An empty layout means no
    // mix. The size is checked in Render, where the number of sources is known.
    mixLayout_ = layout;
    mixGains_ = std::move(gains);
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
    // Written as a negated comparison so that a width that is not a number is refused too.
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
    const bool mixed = !mixLayout_.empty();
    if (mixed && mixGains_.size() != mixLayout_.size() * keys.size())
        detail::FailRender(u"The channel mix does not fit the channels to measure.");
    // The weights must describe what is measured: the mix's outputs when there is a mix, else the
    // source channels.
    settings.loudnessWeights = LoudnessWeights(mixed ? mixLayout_ : LabelsOf(d.group));
    const size_t sources = keys.size();
    const int measured = mixed ? int(mixLayout_.size()) : int(sources);

    dsp::ScanControl control;
    control.parallelFor = detail::ComputeParallelFor();
    control.isCancelled = [this] { return IsCancelRequested(); };
    // Progress moves forward only: shares of 0.2, 0.5 and 0.4 report 20 and 50, and the 0.4 is
    // dropped.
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
        settings, measured, GetLength(),
        [&](int channel, int64_t position, int64_t count, float* out) {
            // Without a mix, a measured channel is an input, so the samples go straight into the
            // scan's buffer.
            if (!mixed) {
                inputs[size_t(channel)]->Read(position, count, out);
                return true;
            }
            // Pieces are read at once on several threads: each read mixes in its own buffer.
            std::fill(out, out + count, 0.0f);
            std::vector<float> source;
            for (size_t c = 0; c < sources; ++c) {
                // Row-major lookup: with two sources, output channel 1 takes its gains from
                // entries 2 and 3. A gain of 0 skips the read of that source altogether.
                const float gain = mixGains_[size_t(channel) * sources + c];
                if (gain == 0.0f)
                    continue;
                source.resize(size_t(count));
                inputs[c]->Read(position, count, source.data());
                for (int64_t i = 0; i < count; ++i)
                    out[i] += gain * source[size_t(i)];
            }
            return true;
        },
        control, scan);
    // The scan answers false both for a cancel and for a failure; the cancel flag tells them
    // apart, so a cancelled scan raises no error.
    if (!ok) {
        if (IsCancelRequested())
            return; // no result
        detail::FailRender(u"The statistics could not be measured.");
    }
    StatisticResultData result;
    // Direct results are keyed by the channel's index in the sequence, mixed ones by output
    // position: channels 2 and 5 appear under 2 and 5, but a stereo mix of them under 0 and 1. The
    // statistics are moved out of the scan, not copied.
    for (size_t c = 0; c < size_t(measured) && c < scan.channels.size(); ++c)
        result.channelStatistics[mixed ? int(c) : keys[c]] = std::make_shared<dsp::StatData>(std::move(scan.channels[c]));
    result.loudness = float(scan.loudness);
    // The result is built before the lock is taken and swapped in whole, so a reader gets either
    // the earlier result or the complete new one.
    std::lock_guard lock(d.mutex);
    result_ = std::move(result);
}

} // namespace hbe
