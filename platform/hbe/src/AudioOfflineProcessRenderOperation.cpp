/*
 * Runs a clone of an effect over a range of a sequence as an offline process and keeps the result
 * as a new file. The constructor makes the clone or sets a refusal, CaptureInput takes the input
 * for the range, and Render passes RenderEveryFrequency to the shared region renderer as the step
 * that does the work. In that step the process pulls input through one callback while the file
 * writer pulls output through another.
 */
#include "hbe/AudioOfflineProcessRenderOperation.h"

#include <algorithm>

#include "hbe/AudioSourceSequence.h"
#include "render/EffectChain.h"
#include "render/SequenceRenderData.h"
#include "render/StreamRenderer.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

AudioOfflineProcessRenderOperation::AudioOfflineProcessRenderOperation(
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& component,
    const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
    const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioSourceChannelGroup& channels, int64_t start,
    int64_t length, bool spectral, const boost::function<bool()>& shouldStop)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length),
      component_(component), clone_(component ? component->Clone() : nullptr), shouldStop_(shouldStop),
      spectral_(spectral)
{
    // A null component and a Clone that gives null end the same way, with a refusal in the render
    // data; startAdjust is read from the clone when there is one.
    if (!clone_)
        Data().refusal = u"There is no effect to render.";
    else
        Data().startAdjust = clone_->GetStartAdjust();
    if (sequence)
        SetAudioSourceSequence(sequence);
}

AudioOfflineProcessRenderOperation::~AudioOfflineProcessRenderOperation() = default;

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> AudioOfflineProcessRenderOperation::GetAudioFilter() const
{
    // Gives the effect the caller passed in, not the clone that renders.
    return component_;
}

void AudioOfflineProcessRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    detail::CaptureEffectInput(Data(), sequence, GetStart(), GetStart() + GetLength(), spectral_);
}

void AudioOfflineProcessRenderOperation::Render()
{
    // Turns the caller's shouldStop into the operation's own cancel request, so one test covers
    // both. shouldStop has an effect here only when this is polled.
    const auto cancelled = [this] {
        if (shouldStop_ && shouldStop_())
            Cancel();
        return IsCancelRequested();
    };
    detail::RenderEffectInRegion(Data(), GetStart(), GetLength(), cancelled, [this](float p) { SetProgress(p); },
                                 [&](const detail::ProgressReport& report) { RenderEveryFrequency(cancelled, report); });
}

void AudioOfflineProcessRenderOperation::RenderEveryFrequency(const std::function<bool()>& cancelled,
                                                              const std::function<void(float)>& report)
{
    RenderData& d = Data();
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const std::vector<const detail::ChannelSnapshot*> inputs = detail::InputSnapshots(d, keys);
    const int64_t length = GetLength();
    // The process sees just the channels of the group, so its channel count is the number of keys
    // and can be below that of the sequence.
    zvaudiofilterhost::OfflineFormat format{d.format.GetSampleRate(), int(keys.size()), length, cancelled};
    auto process = clone_->CreateOfflineProcess(
        format, [&inputs, length](int64_t position, float* const* channels, int64_t count) -> int64_t {
            if (position < 0 || count < 0 || !channels)
                return -1;
            // A request that crosses the end is cut: with length 1000, position 900 and count 256,
            // 100 frames are read and 100 returned. From the end on the answer is 0, which differs
            // from the -1 for a bad request.
            const int64_t n = std::min(count, length - position);
            if (n <= 0)
                return 0;
            detail::ReadInputs(inputs, position, n, channels);
            return n;
        });
    // The lines below use process without another test, so they rely on FailRender not returning.
    if (!process)
        detail::FailRender(u"The effect " + detail::EffectName(*clone_) + u" cannot process audio of " +
                           detail::FormatText(format.channelCount, format.sampleRate) + u".");
    detail::StreamResult result = detail::StreamToFile(
        keys, GetChannelLayoutFromChannelGroup(d.group), d.format.GetSampleRate(), process->GetOutputLength(),
        [&](float* const* planes, int64_t capacity) -> int64_t {
            const int64_t n = process->Render(planes, capacity);
            if (n < 0)
                detail::FailRender(u"The effect " + detail::EffectName(*clone_) +
                                   u" failed while it processed the audio.");
            return n;
        },
        cancelled, report);
    if (result.cancelled)
        return; // nothing is kept
    // Audio of a new length on some channels only would shift them against the others.
    if ((result.written != length || d.startAdjust != 0) && int(keys.size()) < d.format.GetChannelCount())
        detail::FailRender(u"An effect that changes the length of the audio or moves it in time cannot be applied to "
                           u"some channels only: select every channel.");
    // Passes on the number of frames written, which is the length checked above, not the one the
    // process announced.
    detail::SetRenderOutput(d, std::move(result.output), result.written);
}

} // namespace hbe
