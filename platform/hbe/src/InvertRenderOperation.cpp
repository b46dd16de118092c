/*
 * Flips the sign of the samples in a range of channels. CaptureInput takes the range out of the
 * sequence into Data(), and Render works from what was captured. Render tries its routes in order:
 * gains limited to a region, then output derived from the captured blocks, and only when neither
 * applies a full pass that writes new audio.
 */
#include "hbe/InvertRenderOperation.h"

#include <algorithm>

#include "BlockTransform.h"
#include "hbe/AudioSourceSequence.h"
#include "render/SequenceRenderData.h"
#include "zvaudiodsp/Gain.h"

namespace hbe {

InvertRenderOperation::InvertRenderOperation(const zvcore::UTF16String& progressDescription,
                                             const zvcore::UTF16String& generalDescription,
                                             const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                             const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                                             bool spectral)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length),
      spectral_(spectral)
{
    if (sequence)
        SetAudioSourceSequence(sequence);
}

InvertRenderOperation::~InvertRenderOperation() = default;

void InvertRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    detail::CaptureRangeInput(Data(), sequence, GetStart(), GetStart() + GetLength(), spectral_);
}

void InvertRenderOperation::Render()
{
    RenderData& d = Data();
    // A sign flip over the whole range would also change audio outside the chosen region, so this
    // case is settled first. The region gets gain -1 and the rest keeps gain 1.
    if (detail::LeavesPartOut(d, GetStart(), GetLength())) {
        detail::SetRegionGainsOutput(
            d, GetStart(), GetLength(), dsp::spectral::RegionGains{-1.0f, 1.0f}, [this] { return IsCancelRequested(); },
            [this](float p) { SetProgress(p); });
        return;
    }
    const std::vector<int> keys = detail::GroupKeys(d.group);
    // Entry i belongs to keys[i]. The render callback below relies on this when it uses its
    // channel index c on the list.
    const std::vector<const detail::ChannelSnapshot*> inputs = detail::InputSnapshots(d, keys);
    // Each sample negated as it is read; silence stays silence, as the render writes it.
    std::map<int, AudioBlockReferences> derived;
    // On success no samples are computed here, so progress jumps straight to 100.
    if (detail::DeriveChannels(inputs, keys, GetLength(), {detail::BlockTransform::Kind::kScale, -1.0f, 0.0f, 0, true},
                               derived)) {
        SetProgress(100.0f);
        detail::SetRenderOutput(d, std::move(derived), GetLength());
        return;
    }
    detail::RenderPass pass{int(keys.size()), GetLength(), {}, {}};
    // Progress counts one step per piece and channel: 10 pieces of 2 channels make 20 steps.
    detail::PieceProgress progress([this](float p) { SetProgress(p); }, int64_t(pass.PieceCount() * keys.size()));
    int64_t written = 0;
    auto out = detail::RenderToFile(
        keys, GetChannelLayoutFromChannelGroup(d.group), d.format.GetSampleRate(), pass,
        [&](int c, int64_t begin, int64_t end, float* o) {
            // A null span stands for silence and still covers n samples, so the output pointer
            // moves on in both cases.
            inputs[size_t(c)]->ForEachSpan(begin, end - begin, [&](const float* in, int64_t n) {
                if (in)
                    dsp::ApplyGain(-1.0f, in, o, size_t(n));
                else
                    std::fill_n(o, n, 0.0f);
                o += n;
            });
        },
        [this] { return IsCancelRequested(); }, progress, written);
    detail::SetRenderOutput(d, std::move(out), written);
}

} // namespace hbe
