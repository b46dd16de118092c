#include "hbe/CrossfadeUtils.h"

#include <algorithm>
#include <vector>

#include "hbe/AudioSourceSequence.h"

namespace hbe::CrossfadeUtils {

namespace {

// Weight of the incoming side at sample i of n: rises linearly, excluding both ends.
inline float Rise(int64_t i, int64_t n) { return float(double(i + 1) / double(n + 1)); }

// Every channel's samples over [position, position + count), read once for all the fades of a call.
std::vector<std::vector<float>> ReadChannels(const AudioSourceSequence& seq, int64_t position, int64_t count)
{
    std::vector<std::vector<float>> planes(size_t(seq.GetChannelCount()), std::vector<float>(size_t(count)));
    std::vector<float*> ptrs;
    for (auto& plane : planes)
        ptrs.push_back(plane.data());
    seq.GetAudioData(position, count, seq.GetChannelCount(), ptrs.data(), false);
    return planes;
}

AudioSourceChannelSelectionInfo Entry(int64_t start, int32_t rate, const std::vector<float>& samples,
                                      zvmediatypes::AudioChannelDescription description)
{
    AudioBlockReferences refs;
    for (auto& block : AudioSourceBlock::CreateBlocks(samples.data(), int64_t(samples.size())))
        refs.push_back({block, 0, block->GetLength()});
    return AudioSourceChannelSelectionInfo(start, rate, std::move(refs), description);
}

} // namespace

std::pair<AudioSelection, AudioSelection> CreateFadesForReplaceAudio(
    const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioSelection& newAudio, int64_t position,
    int64_t replacedLength, int64_t newLength, int64_t fadeSamples)
{
    std::pair<AudioSelection, AudioSelection> fades;
    if (!sequence || position < 0 || replacedLength < 0 || newLength <= 0 || fadeSamples <= 0)
        return fades;
    const int64_t duration = sequence->GetDuration();
    const int32_t rate = sequence->GetSampleRate();
    // Leading edge: the old audio at the position fades out under the start of the new audio.
    // Audio put at the very start, in place of a range or inserted, joins no audio before it:
    // nothing to fade, and the new audio's head stays as it is.
    const int64_t leadAll =
        position == 0 ? 0 : std::min({fadeSamples, newLength / 2, std::max<int64_t>(duration - position, 0)});
    // Trailing edge: the old audio leading into the tail fades in under the end of the new audio;
    // with no tail (the range reaches the end, or the audio is put at or past the end) there is
    // nothing after the new audio to join.
    const int64_t tailStart = position + replacedLength; // where the untouched old audio resumes
    const int64_t trailAll = tailStart >= duration ? 0 : std::min({fadeSamples, newLength / 2, tailStart});
    const auto oldLead = ReadChannels(*sequence, position, leadAll);
    const auto oldTrail = ReadChannels(*sequence, tailStart - trailAll, trailAll);
    for (const auto& [channel, info] : newAudio) {
        if (channel >= unsigned(sequence->GetChannelCount()) || info.GetLength() <= 0)
            continue;
        const int64_t length = std::min(newLength, info.GetLength());
        const int64_t lead = std::min(leadAll, length / 2), trail = std::min(trailAll, length / 2);
        if (lead > 0) {
            std::vector<float> next(static_cast<size_t>(lead));
            info.ReadSamples(0, lead, next.data());
            const std::vector<float>& old = oldLead[channel];
            for (int64_t i = 0; i < lead; ++i) {
                float w = Rise(i, lead);
                next[size_t(i)] = old[size_t(i)] * (1 - w) + next[size_t(i)] * w;
            }
            fades.first[channel] = Entry(position, rate, next, info.GetChannelDescription());
        }
        if (trail > 0) {
            std::vector<float> last(static_cast<size_t>(trail));
            info.ReadSamples(length - trail, trail, last.data());
            // The last `trail` samples before the tail.
            const float* old = oldTrail[channel].data() + (trailAll - trail);
            for (int64_t i = 0; i < trail; ++i) {
                float w = Rise(i, trail);
                last[size_t(i)] = last[size_t(i)] * (1 - w) + old[size_t(i)] * w;
            }
            fades.second[channel] = Entry(position + length - trail, rate, last, info.GetChannelDescription());
        }
    }
    return fades;
}

AudioSelection CreateFadesForRippleDelete(const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                          const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                                          int64_t fadeSamples)
{
    AudioSelection fade;
    if (!sequence || start < 0 || length <= 0 || fadeSamples <= 0)
        return fade;
    const int64_t duration = sequence->GetDuration();
    const int64_t end = std::min(start + length, duration);
    if (start >= end)
        return fade;
    // A range removed from the start or up to the end leaves no join: the kept audio on the one
    // side stays as it was, and nothing of the removed range may be read into it.
    if (start == 0 || end == duration)
        return fade;
    // Half of the fade on each side of the join, as far as there is audio on that side.
    const int64_t before = std::min(fadeSamples / 2, start);
    const int64_t after = std::min(fadeSamples - fadeSamples / 2, duration - end);
    const int64_t n = before + after;
    const int64_t fadeStart = start - before;
    // Outgoing: the audio that ran on into the removed range; incoming: the audio after it,
    // from `before` samples ahead of the join.
    const auto outgoing = ReadChannels(*sequence, fadeStart, n);
    const auto incoming = ReadChannels(*sequence, end - before, n);
    for (const auto& [index, channel] : channels) {
        if (index < 0 || index >= sequence->GetChannelCount())
            continue;
        std::vector<float> out = outgoing[size_t(index)];
        const std::vector<float>& in = incoming[size_t(index)];
        for (int64_t i = 0; i < n; ++i) {
            float w = Rise(i, n);
            out[size_t(i)] = out[size_t(i)] * (1 - w) + in[size_t(i)] * w;
        }
        fade[unsigned(index)] = Entry(fadeStart, sequence->GetSampleRate(), out,
                                      channel ? channel->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown);
    }
    return fade;
}

std::pair<AudioSelection, AudioSelection> CreateFadesForSilenceOperation(
    const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioSourceChannelGroup& channels,
    int64_t start, int64_t length, int64_t silenceLength, int64_t fadeSamples)
{
    std::pair<AudioSelection, AudioSelection> fades;
    if (!sequence || start < 0 || length <= 0 || silenceLength != length || fadeSamples <= 0)
        return fades;
    const int64_t end = std::min(start + length, sequence->GetDuration());
    const int64_t n = std::min(fadeSamples, (end - start) / 2);
    if (n <= 0)
        return fades;
    const auto heads = ReadChannels(*sequence, start, n);
    const auto tails = ReadChannels(*sequence, end - n, n);
    for (const auto& [index, channel] : channels) {
        if (index < 0 || index >= sequence->GetChannelCount())
            continue;
        auto label = channel ? channel->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown;
        std::vector<float> head = heads[size_t(index)];
        std::vector<float> tail = tails[size_t(index)];
        for (int64_t i = 0; i < n; ++i) {
            head[size_t(i)] *= 1 - Rise(i, n);
            tail[size_t(i)] *= Rise(i, n);
        }
        fades.first[unsigned(index)] = Entry(start, sequence->GetSampleRate(), head, label);
        fades.second[unsigned(index)] = Entry(end - n, sequence->GetSampleRate(), tail, label);
    }
    return fades;
}

} // namespace hbe::CrossfadeUtils
