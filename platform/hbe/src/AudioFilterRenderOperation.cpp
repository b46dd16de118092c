/*
 * Runs one audio effect over a stretch of audio as an asynchronous render operation. The
 * constructor clones the effect, CaptureInput records the audio the render will need, and Render
 * drives the clone over the region through an EffectChain. The captured input and the refusal text
 * meet in Data(), which the capture and render helpers also receive.
 */
#include "hbe/AudioFilterRenderOperation.h"

#include "hbe/AudioSourceSequence.h"
#include "render/EffectChain.h"
#include "render/SequenceRenderData.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

AudioFilterRenderOperation::AudioFilterRenderOperation(
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& component,
    const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
    const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioSourceChannelGroup& channels, int64_t start,
    int64_t length)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length),
      component_(component), clone_(component ? component->Clone() : nullptr)
{
    // This also covers a component whose Clone() returned null, because the test is on the clone.
    if (!clone_)
        Data().refusal = u"There is no effect to render.";
    if (sequence)
        SetAudioSourceSequence(sequence);
}

AudioFilterRenderOperation::~AudioFilterRenderOperation() = default;

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> AudioFilterRenderOperation::GetAudioFilter() const
{
    // Returns the effect passed in, not the clone that Render uses.
    return component_;
}

void AudioFilterRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    // The capture takes start and end, while Render passes start and length: 1000 and 500 here
    // become 1000 and 1500.
    detail::CaptureEffectInput(Data(), sequence, GetStart(), GetStart() + GetLength());
}

void AudioFilterRenderOperation::Render()
{
    const auto cancelled = [this] { return IsCancelRequested(); };
    detail::RenderEffectInRegion(Data(), GetStart(), GetLength(), cancelled, [this](float p) { SetProgress(p); },
                                 [&](const detail::ProgressReport& report) {
                                     detail::EffectChain chain;
                                     chain.Add(clone_);
                                     chain.Render(Data(), cancelled, report);
                                 });
}

} // namespace hbe
