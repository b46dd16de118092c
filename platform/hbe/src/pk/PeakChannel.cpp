/*
 * Folds samples, fed in runs of any length, into one minimum and maximum per block; the running
 * sample count carries a partly filled block over to the next call.
 */
#include "hbe/pk/PeakChannel.h"

#include <algorithm>

#include "FilePeaks.h"

namespace hbe::pk {

boost::intrusive_ptr<PeakChannel> PeakChannel::Create(int64_t blockSize)
{
    if (blockSize < 1 || blockSize > kMaxBlockSize)
        return nullptr;
    return new PeakChannel(blockSize);
}

void PeakChannel::AddSamples(const float* samples, int64_t count)
{
    if (!samples || count <= 0)
        return;
    for (int64_t i = 0; i < count;) {
        const int64_t inBlock = samples_ % blockSize_;
        // With blocks of 4, 6 samples held and 5 arriving, the first pass takes 2 to finish the
        // second block and the next takes 3 to open a third. It is at least 1, as RangeOf needs.
        const int64_t n = std::min(blockSize_ - inBlock, count - i);
        float lo = 0.0f, hi = 0.0f;
        RangeOf(samples + i, n, lo, hi);
        if (inBlock == 0) {
            mins_.push_back(lo);
            maxs_.push_back(hi);
        } else {
            mins_.back() = std::min(mins_.back(), lo);
            maxs_.back() = std::max(maxs_.back(), hi);
        }
        samples_ += n;
        i += n;
    }
}

bool PeakChannel::GetPeak(int64_t index, float& min, float& max) const
{
    if (index < 0 || index >= GetPeakCount())
        return false;
    min = mins_[size_t(index)];
    max = maxs_[size_t(index)];
    return true;
}

std::vector<boost::intrusive_ptr<PeakChannel>> CreatePeakChannels(int channelCount, int64_t blockSize)
{
    std::vector<boost::intrusive_ptr<PeakChannel>> channels;
    // Checked before the loop, since Create returns null for such block sizes and the list would
    // hold nulls.
    if (channelCount < 1 || blockSize < 1 || blockSize > PeakChannel::kMaxBlockSize)
        return channels;
    for (int c = 0; c < channelCount; ++c)
        channels.push_back(PeakChannel::Create(blockSize));
    return channels;
}

} // namespace hbe::pk
