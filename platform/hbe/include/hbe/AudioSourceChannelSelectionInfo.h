#pragma once
// One channel's piece of audio as it passes between sequences, operations, clipboards and undo
// actions: where it goes (start), how long it is, at what rate, and the block references that hold
// it. Copies of the record share the blocks.

#include <cstdint>
#include <map>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceBlock.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {

class AudioSourceChannel;

class AudioSourceChannelSelectionInfo {
public:
    AudioSourceChannelSelectionInfo() = default;
    AudioSourceChannelSelectionInfo(int64_t start, int32_t sampleRate, AudioBlockReferences blocks,
                                    zvmediatypes::AudioChannelDescription description =
                                        zvmediatypes::kAudioChannel_Unknown);

    int64_t GetStart() const { return start_; }
    void SetStart(int64_t start) { start_ = start; }
    /// The sum of the block references' lengths.
    int64_t GetLength() const { return length_; }
    int32_t GetSampleRate() const { return sampleRate_; }
    void SetSampleRate(int32_t sampleRate) { sampleRate_ = sampleRate; }
    zvmediatypes::AudioChannelDescription GetChannelDescription() const { return description_; }
    void SetChannelDescription(zvmediatypes::AudioChannelDescription d) { description_ = d; }

    const AudioBlockReferences& GetBlocks() const { return blocks_; }
    void SetBlocks(AudioBlockReferences blocks);

    /// True when it holds audio (a length above 0).
    bool IsValid() const { return length_ > 0; }

    /// Copies `count` samples from `offset` (relative to the start of this piece) into destination;
    /// past its end, silence.
    void ReadSamples(int64_t offset, int64_t count, float* destination) const;

private:
    int64_t start_ = 0;
    int64_t length_ = 0;
    int32_t sampleRate_ = 0;
    zvmediatypes::AudioChannelDescription description_ = zvmediatypes::kAudioChannel_Unknown;
    AudioBlockReferences blocks_;
};

/// Audio of several channels, keyed by channel index.
using AudioSelection = std::map<unsigned int, AudioSourceChannelSelectionInfo>;
/// The channels an edit applies to, keyed by channel index.
using AudioSourceChannelGroup = std::map<int, boost::intrusive_ptr<AudioSourceChannel>>;

/// Target becomes a copy of source (sharing its blocks).
void CopySelection(const AudioSelection& source, AudioSelection& target);
/// Re-keys the entries onto the group's channels, both taken in ascending order: the first entry
/// goes to the first channel of the group and so on. Entries beyond the group's channels are
/// dropped; each kept entry takes its channel's description.
void MapSelectionToChannelGroup(const AudioSourceChannelGroup& group, AudioSelection& audio);
/// The longest entry's length; 0 for an empty selection.
int64_t GetSelectionLength(const AudioSelection& audio);
/// The entries' channel descriptions in key order; when any is unknown, the default layout for
/// the entry count.
void GetSelectionChannelLayout(const AudioSelection& audio, zvmediatypes::AudioChannelLayout& layout);
/// Moves every entry to start at the position.
void SetStartOffsetOfSelection(AudioSelection& audio, int64_t position);
/// The entries take the layout's descriptions, both in order (the first entry the first label);
/// entries beyond the layout keep theirs.
void ApplyChannelLayoutToSelection(AudioSelection& audio, const zvmediatypes::AudioChannelLayout& layout);
/// The labels of the group's channels in key order.
zvmediatypes::AudioChannelLayout GetChannelLayoutFromChannelGroup(const AudioSourceChannelGroup& group);
std::vector<int> AudioSourceChannelGroupToChannelIndexVector(const AudioSourceChannelGroup& group);

/// A selection of new blocks from per-channel sample buffers (entries 0 .. channelCount-1, each
/// `count` samples placed at `start`).
AudioSelection CreateAudioSelectionFromBuffers(int64_t start, int64_t count, int channelCount,
                                               const float* const* buffers, int32_t sampleRate);

} // namespace hbe
