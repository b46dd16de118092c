#pragma once
// Peaks of one channel of audio as it is made: the minimum and maximum of every block of
// `blockSize` samples (the last block may be shorter), gathered while a render writes the audio,
// so that the blocks it makes need no scan for their waveform display
// (AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks hands them to the blocks).
// Filled by one writer; read once it is done.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe::pk {

class PeakChannel : public zvcore::utility::RefCountedObject {
public:
    /// The largest block size.
    static constexpr int64_t kMaxBlockSize = int64_t(1) << 20;

    /// Null for a block size below 1 or above kMaxBlockSize.
    static boost::intrusive_ptr<PeakChannel> Create(int64_t blockSize);

    int64_t GetBlockSize() const { return blockSize_; }
    /// Adds samples following those added before.
    void AddSamples(const float* samples, int64_t count);
    int64_t GetSampleCount() const { return samples_; }
    /// Blocks with peaks, the last one counted while it is partly filled.
    int64_t GetPeakCount() const { return int64_t(mins_.size()); }
    /// False for an index outside the blocks.
    bool GetPeak(int64_t index, float& min, float& max) const;

private:
    explicit PeakChannel(int64_t blockSize) : blockSize_(blockSize) {}
    int64_t blockSize_;
    int64_t samples_ = 0;
    std::vector<float> mins_, maxs_;
};

/// The block size of peaks for audio at the rate: the power of two nearest above 5 ms, from 64 to
/// 4096 frames (256 for audio without a rate). Files keep their peaks at this size.
int64_t GetBestBlockSize(int32_t sampleRate);

/// One peak channel per channel, all of the block size; empty for a count below 1 or a bad size.
std::vector<boost::intrusive_ptr<PeakChannel>> CreatePeakChannels(int channelCount, int64_t blockSize);

} // namespace hbe::pk
