/*
 * Applies a fade to the channels of a sequence and writes the result to a file. The capture step
 * reads the fade from the sequence and derives the range to render from its offsets; the render
 * step then runs each channel's captured samples through the curve. The capture must come first,
 * since both fade and range are set there.
 */
#include "hbe/AudioFadeRenderOperation.h"

#include <algorithm>

#include "hbe/AudioSourceSequence.h"
#include "render/SequenceRenderData.h"
#include "zvaudiodsp/Fade.h"

namespace hbe {

// Start and length are given as 0 because the capture sets them from the fade.
AudioFadeRenderOperation::AudioFadeRenderOperation(const zvcore::UTF16String& progressDescription,
                                                   const zvcore::UTF16String& generalDescription,
                                                   const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                   const AudioSourceChannelGroup& channels)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, 0, 0)
{
    if (sequence)
        SetAudioSourceSequence(sequence);
}

AudioFadeRenderOperation::~AudioFadeRenderOperation() = default;

FadeParams AudioFadeRenderOperation::GetFadeParams() const { return fade_; }

void AudioFadeRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    RenderData& d = Data();
    fade_ = sequence.GetFadeParams();
    d.start = fade_.beginOffset;
    // Offsets in reverse order count as no fade: from 4800 to 2400 gives -2400, which becomes 0.
    d.length = std::max<int64_t>(fade_.endOffset - fade_.beginOffset, 0);
    if (d.length == 0) { // no fade: nothing to render, wherever its offsets lie
        detail::CaptureGroup(d, sequence, 0, 0, false);
        // Set again after capturing the empty range at 0, so that the start is still the fade's
        // own.
        d.start = fade_.beginOffset;
        return;
    }
    detail::CaptureGroup(d, sequence, d.start, d.start + d.length);
}

void AudioFadeRenderOperation::Render()
{
    RenderData& d = Data();
    const std::vector<int> keys = detail::GroupKeys(d.group);
    // The snapshots follow the order of the keys, so the channel number in the callback below
    // indexes both.
    const std::vector<const detail::ChannelSnapshot*> inputs = detail::InputSnapshots(d, keys);
    const dsp::FadeCurve curve = GetFadeCurve(fade_);
    detail::RenderPass pass{int(keys.size()), GetLength(), {}, {}};
    // Progress counts pieces over all channels: 3 pieces of 2 channels make 6 steps.
    detail::PieceProgress progress([this](float p) { SetProgress(p); }, int64_t(pass.PieceCount() * keys.size()));
    int64_t written = 0;
    auto out = detail::RenderToFile(
        keys, GetChannelLayoutFromChannelGroup(d.group), d.format.GetSampleRate(), pass,
        [&](int c, int64_t begin, int64_t end, float* o) {
            // The piece is counted from the start of the range, but the curve wants the position
            // in the sequence: start 48000 and begin 1000 give 49000.
            int64_t position = GetStart() + begin;
            // A null span stands for silence, which no fade changes, so zeros are written.
            inputs[size_t(c)]->ForEachSpan(begin, end - begin, [&](const float* in, int64_t n) {
                if (in)
                    dsp::ApplyFade(curve, position, in, o, size_t(n));
                else
                    std::fill_n(o, n, 0.0f);
                // Output and position advance over silent spans too; otherwise the next span would
                // land too early and get the wrong part of the curve.
                o += n;
                position += n;
            });
        },
        [this] { return IsCancelRequested(); }, progress, written);
    detail::SetRenderOutput(d, std::move(out), written);
}

} // namespace hbe
