/*
 * Removes sound from a range of a sequence with a learned model, one set of values per channel.
 * The constructor copies the model and settings, or records a refusal when the model is unusable.
 * Render hands RenderEveryFrequency to the region helper as a callback; that method builds the
 * processor, which pulls input through one lambda while StreamToFile pulls processed audio through
 * another.
 */
#include "hbe/DynamicSoundRemovalOperation.h"

#include <algorithm>

#include "hbe/AudioSourceSequence.h"
#include "hvc/components/DynamicNoiseRemoval.h"
#include "render/SequenceRenderData.h"
#include "render/StreamRenderer.h"
#include "zvaudiodsp/dnz/DNZDenoise.h"

namespace hbe {

namespace {

// No model the capture learns is longer: every spectrum it may keep, in full.
constexpr int64_t kLongestModel = int64_t(dsp::dnz::kMaxSpectra) * dsp::dnz::kBins;

} // namespace

DynamicSoundRemovalOperation::DynamicSoundRemovalOperation(
    const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
    const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioSourceChannelGroup& channels, int64_t start,
    int64_t length, const float* const* modelData, int64_t modelLength, int thresholdDb, int releaseMs,
    int reductionDb, int attackMs, int frameSize, int hopSize, float weight0, float weight1, float weight2,
    float weight3, bool noiseOnly, float gainDbOver20, int flags)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length)
{
    // Filled by position, so the order here must match the member order of arguments_.
    arguments_ = {thresholdDb, releaseMs,  reductionDb, attackMs,     frameSize, hopSize,
                  {weight0, weight1, weight2, weight3}, noiseOnly,    gainDbOver20, flags};
    // The length is bounded before anything is copied, and the loop then stops at the first
    // channel with a null pointer. One bad channel makes the whole model unusable.
    bool usable = modelData && modelLength > 0 && modelLength <= kLongestModel && !channels.empty();
    for (size_t c = 0; usable && c < channels.size(); ++c)
        usable = modelData[c] != nullptr;
    if (usable) {
        // The values are copied, so the caller's arrays need not outlive the constructor. Each
        // channel gets the same modelLength, which lets the render take the length from model_[0].
        for (size_t c = 0; c < channels.size(); ++c)
            model_.emplace_back(modelData[c], modelData[c] + modelLength);
    } else {
        // The constructor does not throw here; the reason is kept in the render data and model_
        // stays empty.
        Data().refusal = u"There is no learned sound model for these channels to remove sound with.";
    }
    if (sequence)
        SetAudioSourceSequence(sequence);
}

DynamicSoundRemovalOperation::~DynamicSoundRemovalOperation() = default;

void DynamicSoundRemovalOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    detail::CaptureEffectInput(Data(), sequence, GetStart(), GetStart() + GetLength());
}

void DynamicSoundRemovalOperation::Render()
{
    const auto cancelled = [this] { return IsCancelRequested(); };
    detail::RenderEffectInRegion(Data(), GetStart(), GetLength(), cancelled, [this](float p) { SetProgress(p); },
                                 [&](const detail::ProgressReport& report) { RenderEveryFrequency(cancelled, report); });
}

void DynamicSoundRemovalOperation::RenderEveryFrequency(const std::function<bool()>& cancelled,
                                                        const std::function<void(float)>& report)
{
    RenderData& d = Data();
    // The same key list orders the inputs, sets the channel count and names the output channels,
    // so a plane index means the same channel throughout.
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const std::vector<const detail::ChannelSnapshot*> inputs = detail::InputSnapshots(d, keys);
    const int64_t length = GetLength();
    if (length == 0)
        return;
    hvc::components::DynamicNoiseRemoval::RenderSettings settings;
    settings.thresholdDb = arguments_.thresholdDb;
    settings.releaseMs = arguments_.releaseMs;
    settings.reductionDb = arguments_.reductionDb;
    settings.attackMs = arguments_.attackMs;
    settings.frameSize = arguments_.frameSize;
    settings.noiseOnly = arguments_.noiseOnly;
    settings.gainDbOver20 = arguments_.gainDbOver20;
    // These pointers look into model_, which must not change while they are in use.
    std::vector<const float*> model;
    for (const auto& channel : model_)
        model.push_back(channel.data());
    auto process = hvc::components::DynamicNoiseRemoval::CreateRendering(
        settings, model.data(), int64_t(model_.empty() ? 0 : model_[0].size()),
        {d.format.GetSampleRate(), int(keys.size()), length},
        [&inputs, length](int64_t position, float* const* channels, int64_t count) -> int64_t {
            // A negative return marks a bad request, while zero marks the end of the input.
            if (position < 0 || count < 0 || !channels)
                return -1;
            // Positions count from the start of the range. With a length of 1000, a request for
            // 512 at 900 yields 100 samples, and one at 1000 yields 0.
            const int64_t n = std::min(count, length - position);
            if (n <= 0)
                return 0;
            detail::ReadInputs(inputs, position, n, channels);
            return n;
        });
    if (!process)
        detail::FailRender(u"The sound removal cannot run with these settings and this model: the frame size must "
                           u"be 2048 samples, the settings within their ranges and the model whole spectra.");
    detail::StreamResult result = detail::StreamToFile(
        keys, GetChannelLayoutFromChannelGroup(d.group), d.format.GetSampleRate(), length,
        [&](float* const* planes, int64_t capacity) -> int64_t {
            const int64_t n = process->Render(planes, capacity);
            // A negative count is turned into a render failure here, so it is not passed on to the
            // streaming as a sample count.
            if (n < 0)
                detail::FailRender(u"The sound removal failed while it processed the audio.");
            return n;
        },
        cancelled, report);
    // The output takes the length actually written, not the length asked for.
    detail::SetRenderOutput(d, std::move(result.output), result.written);
}

} // namespace hbe
