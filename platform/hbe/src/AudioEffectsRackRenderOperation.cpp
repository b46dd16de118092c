/*
 * Renders a range of a sequence through its effects. The capture step clones the effects and takes
 * in the audio, and the render step works on those alone, so later changes to the rack do not
 * reach it. The capture must therefore come first.
 */
#include "hbe/AudioEffectsRackRenderOperation.h"

#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "render/EffectChain.h"
#include "render/SequenceRenderData.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

AudioEffectsRackRenderOperation::AudioEffectsRackRenderOperation(
    const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
    const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioSourceChannelGroup& channels, int64_t start,
    int64_t length)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length)
{
    if (sequence)
        SetAudioSourceSequence(sequence);
}

AudioEffectsRackRenderOperation::~AudioEffectsRackRenderOperation() = default;

void AudioEffectsRackRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    // A repeated capture starts afresh instead of stacking the effects twice.
    effects_.clear();
    // The preview effect comes first in the chain and is taken even when the rack is bypassed.
    if (const auto preview = sequence.GetHvPreviewComponent())
        effects_.push_back(preview->Clone());
    const boost::intrusive_ptr<AudioHvCompRack> rack = sequence.GetAudioHvCompRack();
    if (rack && !rack->GetBypass())
        for (unsigned slot = 0; slot < AudioHvCompRack::kSlotCount; ++slot)
            if (const auto effect = rack->GetSlotEffect(slot); effect && rack->IsSlotPowered(slot))
                effects_.push_back(effect->Clone());
    // Takes an end, not a length: start 1000 and length 500 are passed as 1000 and 1500.
    detail::CaptureEffectInput(Data(), sequence, GetStart(), GetStart() + GetLength());
}

void AudioEffectsRackRenderOperation::Render()
{
    const auto cancelled = [this] { return IsCancelRequested(); };
    detail::RenderEffectInRegion(Data(), GetStart(), GetLength(), cancelled, [this](float p) { SetProgress(p); },
                                 [&](const detail::ProgressReport& report) {
                                     // The chain lives only for this call and is filled from the
                                     // captured clones, which stay in place.
                                     detail::EffectChain chain;
                                     for (const auto& effect : effects_)
                                         chain.Add(effect);
                                     chain.Render(Data(), cancelled, report);
                                 });
}

} // namespace hbe
