/*
 * Measures the captured audio, derives a gain and an offset for each channel from the levels, and
 * applies them in a second pass. Render does this on whole samples, but turns to RenderSpectral
 * when LeavesPartOut reports that the region does not take in all of the audio. Both read the
 * input that CaptureInput stores in the shared render data, so the capture has to come first.
 * Unless a pass fails or is cancelled while measuring, both finish by handing block references by
 * channel key to SetRenderOutput.
 */
#include "hbe/NormalizeRenderOperation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "BlockTransform.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "render/SequenceRenderData.h"
#include "zvaudiodsp/Normalize.h"

namespace hbe {

NormalizeRenderOperation::NormalizeRenderOperation(const zvcore::UTF16String& progressDescription,
                                                   const zvcore::UTF16String& generalDescription,
                                                   const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                   const AudioSourceChannelGroup& channels, int64_t start,
                                                   int64_t length, bool doNormalize, double normalizeValue,
                                                   bool doDCAdjust, double dcAdjustValue, bool linkChannels,
                                                   bool spectral)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length),
      normalize_(doNormalize), normalizeValue_(normalizeValue), dcAdjust_(doDCAdjust), dcAdjustValue_(dcAdjustValue),
      link_(linkChannels), spectral_(spectral)
{
    if (sequence)
        SetAudioSourceSequence(sequence);
}

NormalizeRenderOperation::~NormalizeRenderOperation() = default;

void NormalizeRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    // The third and fourth arguments are start and end positions, hence the sum. The passes then
    // address the captured input relative to the range, with frame 0 at GetStart().
    detail::CaptureRangeInput(Data(), sequence, GetStart(), GetStart() + GetLength(), spectral_);
}

namespace {

// Computes the scalings in the order of `levels`, so that index c means the same channel in both,
// and turns rejected parameters into a failed render with a readable message.
std::vector<dsp::ChannelScaling> Scalings(const dsp::NormalizeParams& params,
                                          const std::vector<dsp::ChannelLevel>& levels)
{
    try {
        return dsp::ComputeNormalizeScaling(params, levels);
    } catch (const std::invalid_argument&) {
        // The DC offset is blamed only when it is in use and not finite; any other rejection is
        // put down to the level.
        detail::FailRender(params.dcAdjust && !std::isfinite(params.dcOffsetPercent)
                               ? u"The DC offset to normalize to is not a number."
                               : u"The level to normalize to must be a positive percentage.");
    }
}

} // namespace

// Scales only the region's content: pass 1 extracts and measures it, pass 2 swaps the scaled
// content for the original within the full audio.
void NormalizeRenderOperation::RenderSpectral()
{
    RenderData& d = Data();
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const size_t channels = keys.size();
    auto cancelled = [this] { return IsCancelRequested(); };
    auto report = [this](float p) { SetProgress(p); };

    // Pass 1: the region's content, measured as it is written.
    std::vector<dsp::ChannelLevel> levels(channels);
    int64_t extracted = 0;
    // Extraction fills the first half of the progress range; pass 2 maps its own 0 to 100 onto the
    // rest, so 40 there shows as 70.
    std::map<int, AudioBlockReferences> region = detail::RenderRegionGains(
        d, GetStart(), GetLength(), dsp::spectral::RegionGains{1.0f, 0.0f},
        [&](int c, int64_t, int64_t count, float* samples) { levels[size_t(c)].Add(samples, size_t(count)); },
        cancelled, report, 0.0f, 50.0f, extracted);
    if (extracted < GetLength())
        return; // cancelled before anything was scaled: nothing is kept
    const std::vector<dsp::ChannelScaling> scalings =
        Scalings({normalize_, normalizeValue_, dcAdjust_, dcAdjustValue_, link_}, levels);

    // Pass 2: the audio with its region's content in place of itself, scaled.
    std::vector<detail::ChannelSnapshot> content;
    std::vector<int> scaledKeys;
    std::vector<size_t> scaledChannels;
    std::map<int, AudioBlockReferences> out;
    for (size_t c = 0; c < channels; ++c) {
        const dsp::ChannelScaling& s = scalings[c];
        // The comparison is exact on purpose: only a scaling that changes no sample may reuse the
        // input blocks.
        if (s.gain == 1.0f && s.offset == 0.0f) {
            out[keys[c]] = d.input[keys[c]].Refs();
        } else {
            scaledKeys.push_back(keys[c]);
            scaledChannels.push_back(c);
        }
        // Content is kept for unscaled channels too, so that content[c] can be indexed by channel
        // number in pass 2.
        content.emplace_back(std::move(region[keys[c]]));
    }
    // Stands as it is when no channel needs scaling; otherwise RenderToFile sets it to the length
    // it really wrote.
    int64_t written = GetLength();
    if (!scaledKeys.empty()) {
        zvmediatypes::AudioChannelLayout layout;
        for (int key : scaledKeys)
            layout.push_back(d.group.at(key) ? d.group.at(key)->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown);
        detail::RenderPass pass{int(scaledKeys.size()), GetLength(), {}, {}};
        detail::PieceProgress progress([this](float p) { SetProgress(50.0f + 0.5f * p); },
                                       int64_t(pass.PieceCount() * scaledKeys.size()));
        auto scaled = detail::RenderToFile(
            scaledKeys, layout, d.format.GetSampleRate(), pass,
            [&](int i, int64_t begin, int64_t end, float* o) {
                // `i` counts scaled channels only. If channel 1 of three is unscaled,
                // scaledChannels is {0, 2} and i = 1 means channel 2.
                const size_t c = scaledChannels[size_t(i)];
                const size_t n = size_t(end - begin);
                // x is the full audio, r the region's content and g that content scaled. With x =
                // 0.5, r = 0.2 and a gain of 2, g is 0.4 and the output 0.7: the 0.3 outside the
                // region is unchanged.
                std::vector<float> x(n), r(n), g(n);
                d.input[keys[c]].Read(begin, int64_t(n), x.data());
                content[c].Read(begin, int64_t(n), r.data());
                dsp::ApplyScaling(scalings[c], r.data(), g.data(), n);
                for (size_t k = 0; k < n; ++k)
                    o[k] = x[k] - r[k] + g[k];
            },
            cancelled, progress, written);
        for (auto& [key, refs] : scaled)
            out[key] = std::move(refs);
        // Unscaled channels are cut to the written length, replacing the full references stored
        // above, so that a cancelled pass leaves all channels equally long.
        for (size_t c = 0; c < channels; ++c)
            if (std::find(scaledKeys.begin(), scaledKeys.end(), keys[c]) == scaledKeys.end())
                out[keys[c]] = d.input[keys[c]].Extract(0, written);
    }
    detail::SetRenderOutput(d, std::move(out), written);
}

void NormalizeRenderOperation::Render()
{
    RenderData& d = Data();
    if (detail::LeavesPartOut(d, GetStart(), GetLength())) {
        RenderSpectral();
        return;
    }
    // The order of the keys fixes the channel index c used for inputs, levels and scalings alike.
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const int channels = int(keys.size());
    const std::vector<const detail::ChannelSnapshot*> inputs = detail::InputSnapshots(d, keys);
    const int64_t unit = detail::UnitLength(channels);
    const size_t units = detail::UnitCount(GetLength(), unit);
    // Every unit of every channel is measured, then scaled.
    detail::PieceProgress progress([this](float p) { SetProgress(p); }, 2 * int64_t(units) * channels);
    auto cancelled = [this] { return IsCancelRequested(); };

    // Pass 1: the level of every piece, merged per channel.
    std::vector<dsp::ChannelLevel> pieces(units * size_t(channels));
    zvcore::UTF16String error;
    const bool measured = detail::RunMeasurePass(
        channels, GetLength(), unit,
        [&](int c, int64_t begin, int64_t end) {
            // Each unit and channel has a slot of its own, so the result does not depend on the
            // order in which pieces are measured. With 2 channels, unit 3 of channel 1 lands in
            // slot 3 * 2 + 1 = 7.
            dsp::ChannelLevel& level = pieces[size_t(begin / unit) * size_t(channels) + size_t(c)];
            inputs[size_t(c)]->ForEachSpan(begin, end - begin, [&](const float* in, int64_t n) {
                if (in) {
                    level.Add(in, size_t(n));
                } else { // silence
                    // A null span stands for n zero samples. They count as frames and pull the
                    // range to include 0: samples from 0.2 to 0.5 next to a gap give a minimum of
                    // 0.
                    level.count += n;
                    level.minimum = std::min(level.minimum, 0.0f);
                    level.maximum = std::max(level.maximum, 0.0f);
                }
            });
        },
        cancelled, progress, error);
    // Checked before `measured`, so that a failure is reported and not taken for a cancellation.
    if (!error.empty())
        detail::FailRender(error);
    if (!measured)
        return; // cancelled before anything was scaled: nothing is kept
    std::vector<dsp::ChannelLevel> levels(static_cast<size_t>(channels));
    // Slots run channel by channel within a unit, so the remainder gives the channel: slot 7 of a
    // stereo input belongs to channel 1.
    for (size_t p = 0; p < pieces.size(); ++p)
        levels[p % size_t(channels)].Merge(pieces[p]);

    const std::vector<dsp::ChannelScaling> scalings =
        Scalings({normalize_, normalizeValue_, dcAdjust_, dcAdjustValue_, link_}, levels);

    // Pass 2: channels whose scaling is none keep their blocks; the others are scaled.
    std::vector<int> scaledKeys;
    std::vector<size_t> scaledChannels;
    std::map<int, AudioBlockReferences> out;
    for (int c = 0; c < channels; ++c) {
        const dsp::ChannelScaling& s = scalings[size_t(c)];
        if (s.gain == 1.0f && s.offset == 0.0f) {
            out[keys[size_t(c)]] = inputs[size_t(c)]->Refs();
            // The total counts two passes for every channel, so a channel that skips the second
            // books its share here. With 2 channels of 10 units the total is 40: 20 for measuring
            // and 10 for each channel's scaling.
            progress.Done(int64_t(units));
        } else {
            scaledKeys.push_back(keys[size_t(c)]);
            scaledChannels.push_back(size_t(c));
        }
    }
    // The scaling applied as the audio is read: nothing to render. Silence becomes the offset, as
    // the render writes it.
    bool derived = !scaledKeys.empty();
    // Collected apart from `out`, because deriving is all or nothing: if one channel cannot be
    // derived, the results so far are dropped and every scaled channel is rendered.
    std::map<int, AudioBlockReferences> scaledOut;
    for (size_t i = 0; i < scaledKeys.size() && derived; ++i) {
        const dsp::ChannelScaling& s = scalings[scaledChannels[i]];
        // Minus zero compares equal to 0.0f, so only the sign bit tells it apart. Such a channel
        // goes to the render, which writes the offset itself into silent spans.
        const bool minusZero = s.offset == 0.0f && std::signbit(s.offset);
        derived = !minusZero && detail::DeriveChannels({inputs[scaledChannels[i]]}, {scaledKeys[i]}, GetLength(),
                                                       {detail::BlockTransform::Kind::kScale, s.gain, s.offset, 0,
                                                        s.offset == 0.0f},
                                                       scaledOut);
    }
    // With no channel to scale this is false as well, and the input references go out at full
    // length below.
    if (derived) {
        for (auto& [key, refs] : scaledOut)
            out[key] = std::move(refs);
        progress.Done(int64_t(units) * int64_t(scaledKeys.size()));
        detail::SetRenderOutput(d, std::move(out), GetLength());
        return;
    }
    int64_t written = GetLength();
    if (!scaledKeys.empty()) {
        zvmediatypes::AudioChannelLayout layout;
        for (int key : scaledKeys)
            layout.push_back(d.group.at(key) ? d.group.at(key)->GetChannelLabel()
                                             : zvmediatypes::kAudioChannel_Unknown);
        detail::RenderPass pass{int(scaledKeys.size()), GetLength(), {}, {}};
        // The file holds the scaled channels only; the others go on using their input blocks.
        auto scaled = detail::RenderToFile(
            scaledKeys, layout, d.format.GetSampleRate(), pass,
            [&](int i, int64_t begin, int64_t end, float* o) {
                const size_t c = scaledChannels[size_t(i)];
                const dsp::ChannelScaling& s = scalings[c];
                inputs[c]->ForEachSpan(begin, end - begin, [&](const float* in, int64_t n) {
                    if (in)
                        dsp::ApplyScaling(s, in, o, size_t(n));
                    else
                        std::fill_n(o, n, s.offset);
                    // Spans arrive one after another, so the output pointer has to advance past
                    // silent ones too, or later audio would land too early.
                    o += n;
                });
            },
            cancelled, progress, written);
        for (auto& [key, refs] : scaled)
            out[key] = std::move(refs);
        // A cancelled scaling keeps its prefix in every channel.
        for (int c = 0; c < channels; ++c)
            if (std::find(scaledKeys.begin(), scaledKeys.end(), keys[size_t(c)]) == scaledKeys.end())
                out[keys[size_t(c)]] = inputs[size_t(c)]->Extract(0, written);
    }
    detail::SetRenderOutput(d, std::move(out), written);
}

} // namespace hbe
