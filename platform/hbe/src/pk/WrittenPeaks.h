#pragma once
// The peaks of a file gathered while it is written, and the peak file made of them, so that
// opening the file reads its waveform instead of scanning it, without a second pass over the
// audio.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "hbe/pk/PeakFile.h"
#include "pk/FilePeaks.h"

namespace hbe::pk {

/// The lowest and highest sample of every peak block of every channel, gathered from the samples
/// as the writer hands them to the file, so that the peak file needs no second pass over the audio.
class WrittenPeaks {
public:
    WrittenPeaks(int channels, int64_t block, int64_t frames)
        : channels_(channels), block_(block), frames_(frames),
          blocks_(block > 0 ? (frames + block - 1) / block : 0),
          peaks_(size_t(std::max<int64_t>(blocks_, 0)) * size_t(std::max(channels, 0)) * 2)
    {
        for (size_t i = 0; i < peaks_.size(); i += 2) {
            peaks_[i] = std::numeric_limits<float>::infinity();
            peaks_[i + 1] = -std::numeric_limits<float>::infinity();
        }
    }

    /// Frames [at, at + count) of every channel; the writer calls it front to back.
    void Add(int64_t at, int64_t count, const float* const* planes)
    {
        if (at != gathered_ || block_ <= 0 || at + count > frames_)
            return; // out of order or past the end: the peaks are read again instead
        for (int64_t from = at; from < at + count;) {
            const int64_t b = from / block_;
            const int64_t to = std::min(at + count, (b + 1) * block_);
            for (int c = 0; c < channels_; ++c) {
                const float* const x = planes[c] + (from - at);
                float low = 0, high = 0;
                pk::RangeOf(x, to - from, low, high);
                float* const peak = &peaks_[size_t((b * channels_ + c) * 2)];
                peak[0] = std::min(peak[0], low);
                peak[1] = std::max(peak[1], high);
            }
            from = to;
        }
        gathered_ = at + count;
    }
    /// Every frame was heard.
    bool Complete() const { return gathered_ == frames_ && frames_ > 0; }
    int Channels() const { return channels_; }
    int64_t Frames() const { return frames_; }
    /// Blocks [first, first + count) as the peak file takes them: (low, high) per channel.
    bool Piece(int64_t first, int64_t count, std::vector<float>& out) const
    {
        if (first < 0 || first + count > blocks_)
            return false;
        const size_t per = size_t(channels_) * 2;
        out.assign(peaks_.begin() + std::ptrdiff_t(size_t(first) * per),
                   peaks_.begin() + std::ptrdiff_t(size_t(first + count) * per));
        return true;
    }

private:
    const int channels_;
    const int64_t block_;
    const int64_t frames_;
    const int64_t blocks_;
    std::vector<float> peaks_;
    int64_t gathered_ = 0;
};

/// The peak file's description of the file at `path` as it lies on disk now (its identity), of
/// `frames` frames of `channels` channels at `rate`; false when the file is not there.
bool DescribeWrittenFile(const std::string& path, int channels, int32_t rate, int64_t frames, PeakFile& file);

/// The peak file at `peakPath` of the file just written at `path` from the peaks gathered (which
/// must be complete) at `rate`. False when it cannot be written: the file is whole without it.
bool SaveWrittenPeaks(const WrittenPeaks& peaks, const std::string& path, const std::string& peakPath, int32_t rate);

} // namespace hbe::pk
