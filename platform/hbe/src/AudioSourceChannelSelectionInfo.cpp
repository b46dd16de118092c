/*
 * Keeps audio taken from channels as lists of block references with a start position, and works on
 * whole selections keyed by channel number. SetBlocks filters the references and computes the
 * length that the other functions rely on. Most helpers relabel, move, remap or measure a
 * selection without touching samples, and they pair entries with channels or labels by order, not
 * by key. The last one makes a new selection out of plain sample buffers.
 */
#include "hbe/AudioSourceChannelSelectionInfo.h"

#include <algorithm>

#include "hbe/AudioSourceChannel.h"

namespace hbe {

AudioSourceChannelSelectionInfo::AudioSourceChannelSelectionInfo(int64_t start, int32_t sampleRate,
                                                                 AudioBlockReferences blocks,
                                                                 zvmediatypes::AudioChannelDescription description)
    : start_(start), sampleRate_(sampleRate), description_(description)
{
    SetBlocks(std::move(blocks));
}

void AudioSourceChannelSelectionInfo::SetBlocks(AudioBlockReferences blocks)
{
    blocks_ = std::move(blocks);
    // Empty references and those reaching outside their block are dropped, so length_ counts only
    // what can be read. A reference without a block is silence and has no block end to be checked
    // against.
    blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(), [](const AudioBlockReference& r) {
                      return r.length <= 0 || r.offset < 0 || (r.block && r.offset + r.length > r.block->GetLength());
                  }),
                  blocks_.end());
    length_ = 0;
    for (const auto& ref : blocks_)
        length_ += ref.length;
}

void AudioSourceChannelSelectionInfo::ReadSamples(int64_t offset, int64_t count, float* destination) const
{
    if (count <= 0)
        return;
    // Samples before the selection's beginning are zeros: offset -100 with count 250 clears 100
    // samples and then reads 150 from offset 0.
    int64_t lead = offset < 0 ? std::min(count, -offset) : 0;
    std::fill_n(destination, lead, 0.0f);
    ReadBlockReferences(blocks_, offset + lead, count - lead, destination + lead);
}

void CopySelection(const AudioSelection& source, AudioSelection& target)
{
    if (&source != &target)
        target = source;
}

void MapSelectionToChannelGroup(const AudioSourceChannelGroup& group, AudioSelection& audio)
{
    AudioSelection mapped;
    auto channel = group.begin();
    for (auto& entry : audio) {
        // The first entry goes to the group's first channel, the second to the next: keys 0 and 1
        // mapped to channels 2 and 5 become 2 and 5. Entries left over when the group ends are
        // dropped.
        if (channel == group.end())
            break;
        AudioSourceChannelSelectionInfo info = entry.second;
        if (channel->second)
            info.SetChannelDescription(channel->second->GetChannelLabel());
        mapped[unsigned(channel->first)] = std::move(info);
        ++channel;
    }
    audio = std::move(mapped);
}

int64_t GetSelectionLength(const AudioSelection& audio)
{
    int64_t length = 0;
    for (const auto& entry : audio)
        length = std::max(length, entry.second.GetLength());
    return length;
}

void GetSelectionChannelLayout(const AudioSelection& audio, zvmediatypes::AudioChannelLayout& layout)
{
    layout.clear();
    for (const auto& entry : audio) {
        // A single unknown label discards those collected so far, and the layout is made from the
        // channel count alone.
        if (entry.second.GetChannelDescription() == zvmediatypes::kAudioChannel_Unknown) {
            layout = zvmediatypes::CreateMultichannelLayout(int(audio.size()));
            return;
        }
        layout.push_back(entry.second.GetChannelDescription());
    }
}

void SetStartOffsetOfSelection(AudioSelection& audio, int64_t position)
{
    for (auto& entry : audio)
        entry.second.SetStart(position);
}

void ApplyChannelLayoutToSelection(AudioSelection& audio, const zvmediatypes::AudioChannelLayout& layout)
{
    size_t index = 0;
    for (auto& entry : audio) {
        // A layout shorter than the selection leaves the remaining descriptions as they were.
        if (index >= layout.size())
            return;
        entry.second.SetChannelDescription(layout[index++]);
    }
}

zvmediatypes::AudioChannelLayout GetChannelLayoutFromChannelGroup(const AudioSourceChannelGroup& group)
{
    zvmediatypes::AudioChannelLayout layout;
    for (const auto& entry : group)
        layout.push_back(entry.second ? entry.second->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown);
    return layout;
}

std::vector<int> AudioSourceChannelGroupToChannelIndexVector(const AudioSourceChannelGroup& group)
{
    std::vector<int> indices;
    for (const auto& entry : group)
        indices.push_back(entry.first);
    return indices;
}

AudioSelection CreateAudioSelectionFromBuffers(int64_t start, int64_t count, int channelCount,
                                               const float* const* buffers, int32_t sampleRate)
{
    AudioSelection audio;
    if (count <= 0 || channelCount <= 0 || !buffers)
        return audio;
    // One file for all the channels, read back (when it must be) one region for all of them.
    auto refs = AudioSourceBlock::CreateFromPlanes(buffers, channelCount, count, sampleRate);
    for (int c = 0; c < channelCount; ++c)
        audio[unsigned(c)] = AudioSourceChannelSelectionInfo(start, sampleRate, std::move(refs[size_t(c)]));
    return audio;
}

} // namespace hbe
