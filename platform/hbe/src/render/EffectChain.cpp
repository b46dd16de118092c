#include "render/EffectChain.h"

#include <algorithm>
#include <cmath>

#include "BlockTransform.h"
#include "render/SequenceRenderData.h"
#include "render/StreamRenderer.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe::detail {

EffectChain::EffectChain() = default;
EffectChain::~EffectChain() = default;

void EffectChain::Add(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> effect)
{
    if (effect)
        effects_.push_back(std::move(effect));
}

zvcore::UTF16String EffectName(const zvaudiofilterhost::AudioFilter& effect)
{
    const zvcore::UTF16String name = effect.GetDisplayName();
    return u"\"" + (name.empty() ? effect.GetID() : name) + u"\"";
}

void EffectChain::Render(AsyncSequenceRenderOperation::RenderData& d, const std::function<bool()>& isCancelled,
                         const std::function<void(float)>& progress)
{
    const std::vector<int> keys = GroupKeys(d.group);
    std::vector<const ChannelSnapshot*> inputs;
    for (int key : keys)
        inputs.push_back(&d.input[key]);
    if (effects_.empty()) { // nothing processes: the audio stays as it is
        std::map<int, AudioBlockReferences> out;
        for (size_t c = 0; c < keys.size(); ++c)
            out[keys[c]] = inputs[c]->Extract(0, d.length);
        SetRenderOutput(d, std::move(out), d.length);
        return;
    }
    const int channels = int(keys.size());
    int64_t latency = 0;
    for (const auto& effect : effects_) {
        if (!effect->PrepareRealTime(d.format.GetSampleRate(), channels))
            FailRender(u"The effect " + EffectName(*effect) + u" cannot process this audio in real time.");
        latency += std::max(0, effect->GetInitialDelay());
    }
    // One effect that only scales: applied as the audio is read, nothing to render.
    float gain = 1.0f;
    std::map<int, AudioBlockReferences> derived;
    if (effects_.size() == 1 && latency == 0 && effects_.front()->GetConstantGain(gain) &&
        DeriveChannels(inputs, keys, d.length,
                       {BlockTransform::Kind::kScale, gain, 0.0f, 0, !std::signbit(0.0f * gain)}, derived)) {
        if (progress)
            progress(100.0f);
        SetRenderOutput(d, std::move(derived), d.length);
        return;
    }
    int64_t at = 0;
    std::vector<float> mapScratch;
    // The effects lag by their latency: they are fed that far ahead, their first output (what
    // they held before the range) dropped and silence after the range fed as their tail, so that
    // the output is in time with the input, as long as it.
    const auto process = [&](float* const* planes, int64_t count) {
        ReadInputs(inputs, at, count, planes);
        for (const auto& effect : effects_)
            if (!effect->ProcessRealTimeMapped(planes, channels, count, mapScratch))
                FailRender(u"The effect " + EffectName(*effect) + u" failed while it processed the audio.");
        at += count;
    };
    StreamResult result = StreamToFile(
        keys, GetChannelLayoutFromChannelGroup(d.group), d.format.GetSampleRate(), d.length,
        [&](float* const* planes, int64_t capacity) -> int64_t {
            while (at < latency)
                process(planes, std::min(capacity, latency - at));
            process(planes, capacity);
            return capacity;
        },
        isCancelled, progress);
    SetRenderOutput(d, std::move(result.output), result.written);
}

} // namespace hbe::detail
