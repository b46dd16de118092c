#include "Scripting/DSPTests/private/ResampleRun.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "Document/DocumentManager.h"
#include "Scripting/DSPTests/private/TestWriteBack.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiodsp/FFTFilt.h"
#include "zvaudiodsp/Resample.h"
#include "zvaudiodsp/Resampler.h"

namespace hsc::dom::dsptests {

namespace {

class FFTLowPass : public ChannelFilter {
public:
    int Process(float* samples, int count) override { return filter_.Process(samples, samples, count); }
    int GetLatency() const override { return filter_.GetLatency(); }
    dsp::FFTFilt filter_;
};

/// A delay of a fixed number of frames, in place.
class Delay {
public:
    explicit Delay(int64_t frames) : line_(size_t(std::max<int64_t>(frames, 0)), 0.0f) {}
    void Process(float* samples, int count)
    {
        if (line_.empty())
            return;
        for (int i = 0; i < count; ++i) {
            std::swap(samples[i], line_[at_]);
            at_ = at_ + 1 == line_.size() ? 0 : at_ + 1;
        }
    }

private:
    std::vector<float> line_;
    size_t at_ = 0;
};

/// The target rate a run works at; none for a target below 1 (a higher one than a sequence takes
/// is lowered to that, before resampling, so the audio is made for the rate it is labelled with).
std::optional<int> WorkingRate(const ResampleSettings& settings)
{
    if (settings.targetRate < 1)
        return std::nullopt;
    return std::min(settings.targetRate, kMaxTargetRate);
}

/// A resampler of the settings from `sourceRate`, not initialised.
void SetUp(dsp::Resample& resampler, const ResampleSettings& settings, int sourceRate, int targetRate)
{
    resampler.SetSampleRates(sourceRate, targetRate);
    resampler.SetNoiseFloor(settings.noiseFloor);
    resampler.SetFilterOrder(settings.filterOrder);
    resampler.SetNyquistShift(settings.nyquistShift);
}

} // namespace

std::unique_ptr<ChannelFilter> MakeFFTLowPass(int size, double cutoff, double noiseFloor)
{
    auto filter = std::make_unique<FFTLowPass>();
    filter->filter_.SetFilterOrder(size);
    filter->filter_.SetLowPassCutoff(cutoff);
    filter->filter_.SetNoiseFloor(noiseFloor);
    if (!filter->filter_.Initialize())
        return nullptr;
    return filter;
}

int ResampleLatency(const ResampleSettings& settings)
{
    const std::optional<WriteBackTarget> target = FindTarget();
    const std::optional<int> rate = WorkingRate(settings);
    if (!target || !rate || target->channels > kMaxResampleChannels)
        return 0;
    dsp::Resample resampler;
    resampler.SetSampleRates(target->sampleRate, *rate);
    resampler.SetFilterOrder(settings.filterOrder);
    int latency = resampler.GetLatency();
    if (settings.filterEnabled) {
        dsp::FFTFilt filter;
        filter.SetFilterOrder(settings.filterSize);
        latency += filter.GetLatency();
    }
    return latency;
}

bool RunResample(const ResampleSettings& settings, const FilterMaker& makeFilter)
{
    const std::optional<WriteBackTarget> target = FindTarget();
    const std::optional<int> rate = WorkingRate(settings);
    if (!target || !rate || target->channels > kMaxResampleChannels ||
        !dsp::IsResamplingServed(target->sampleRate, *rate))
        return false;
    const int channels = target->channels;
    const int sourceRate = target->sampleRate;
    const bool whole = target->start == 0 && target->length == target->sequence->GetDuration();

    std::vector<std::unique_ptr<dsp::Resample>> resamplers;
    for (int c = 0; c < channels; ++c) {
        resamplers.push_back(std::make_unique<dsp::Resample>());
        SetUp(*resamplers.back(), settings, sourceRate, *rate);
    }
    const int outputSize = resamplers[0]->GetOutputBufferSize(kResampleBlock);
    if (outputSize <= 0)
        return false;
    for (const auto& resampler : resamplers)
        if (!resampler->Initialize())
            return false;

    // The filters pass below the lower of the two Nyquist frequencies: on the input going down,
    // on the output going up.
    std::vector<std::unique_ptr<ChannelFilter>> filters;
    if (settings.filterEnabled) {
        const double cutoff = sourceRate == *rate ? 0.5 : 0.5 * (double(std::min(sourceRate, *rate)) /
                                                                 double(std::max(sourceRate, *rate)));
        for (int c = 0; c < channels; ++c) {
            filters.push_back(makeFilter ? makeFilter(settings.filterSize, cutoff, settings.noiseFloor) : nullptr);
            if (!filters.back())
                return false;
        }
    }
    const bool filterBefore = !filters.empty() && *rate < sourceRate;
    const bool filterAfter = !filters.empty() && *rate > sourceRate;

    // L, in output frames, counts the filter's delay whether it runs or not; what it does not
    // delay the output by (a filter on the input delays it by its latency at the input's rate, an
    // unused one not at all) is delayed here, so skipping L leaves the audio in its place.
    const int filterLatency = filters.empty() ? 0 : filters[0]->GetLatency();
    const int64_t latency = int64_t(resamplers[0]->GetLatency()) + filterLatency;
    // The input runs on past the range by the chain's delay (what follows it, or silence), and a
    // little more, so that the output covers all of the range once the delayed head is dropped;
    // it is cut at the length the range is worth at the new rate.
    const int64_t inputLatency = int64_t(std::ceil(double(latency) * double(sourceRate) / double(*rate))) + 1;
    const int64_t wanted = latency + dsp::GetResampledLength(target->length, sourceRate, *rate);
    const double filterDelay = filterAfter    ? double(filterLatency)
                               : filterBefore ? double(filterLatency) * double(*rate) / double(sourceRate)
                                              : 0.0;
    const int64_t makeUp = std::llround(double(filterLatency) - filterDelay);
    std::vector<Delay> delays;
    for (int c = 0; c < channels; ++c)
        delays.emplace_back(makeUp);

    hbe::AudioFormat format = OutputFormat(*target->sequence);
    format.SetSampleRate(*rate);
    ResultWriter writer(*target, format, latency);
    if (!writer.IsOpen())
        return false;
    std::vector<std::vector<float>> input(size_t(channels), std::vector<float>(size_t{kResampleBlock}));
    std::vector<std::vector<float>> output(size_t(channels), std::vector<float>(static_cast<size_t>(outputSize)));
    std::vector<float*> inputs, outputs;
    for (int c = 0; c < channels; ++c) {
        inputs.push_back(input[size_t(c)].data());
        outputs.push_back(output[size_t(c)].data());
    }
    for (int64_t remaining = target->length + inputLatency, read = 0; remaining > 0 && writer.GetWritten() < wanted;) {
        const int n = int(std::min<int64_t>(kResampleBlock, remaining));
        if (!target->sequence->GetAudioData(target->start + read, n, channels, inputs.data(), false))
            return false;
        int made = 0;
        for (int c = 0; c < channels; ++c) {
            if (filterBefore)
                filters[size_t(c)]->Process(inputs[size_t(c)], n);
            made = resamplers[size_t(c)]->Process(inputs[size_t(c)], outputs[size_t(c)], n);
            if (filterAfter)
                filters[size_t(c)]->Process(outputs[size_t(c)], made);
            delays[size_t(c)].Process(outputs[size_t(c)], made);
        }
        if (!writer.Write(outputs, std::min<int64_t>(made, wanted - writer.GetWritten()), false))
            return false;
        remaining -= n;
        read += n;
    }
    for (const auto& resampler : resamplers)
        resampler->Deinitialize(false);

    if (!writer.Splice(whole ? Insertion::kWhole : Insertion::kReplace))
        return false;
    if (whole) {
        // The document takes its new rate when it is made active again (its player among others).
        app::DocumentManager& manager = app::DocumentManager::Get();
        manager.SetActiveDocument(nullptr);
        manager.SetActiveDocument(target->document);
    }
    return true;
}

} // namespace hsc::dom::dsptests
