#include "FilePeaks.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hbe::pk {

int64_t GetBestBlockSize(int32_t sampleRate)
{
    if (sampleRate <= 0)
        return 256;
    int64_t size = 64;
    while (size < sampleRate / 200 && size < 4096)
        size *= 2;
    return size;
}

void RangeOf(const float* samples, int64_t count, float& lo, float& hi)
{
    float l = samples[0], h = l;
    int64_t i = 1;
#if defined(__SSE2__)
    if (count >= 17) {
        // minps/maxps keep their first operand only when it is strictly less/greater, as the loop
        // below does; starting every lane from the first sample keeps a leading NaN as it would.
        __m128 lo0 = _mm_set1_ps(l), lo1 = lo0, hi0 = lo0, hi1 = lo0;
        for (; i + 8 <= count; i += 8) {
            const __m128 a = _mm_loadu_ps(samples + i), b = _mm_loadu_ps(samples + i + 4);
            lo0 = _mm_min_ps(a, lo0);
            lo1 = _mm_min_ps(b, lo1);
            hi0 = _mm_max_ps(a, hi0);
            hi1 = _mm_max_ps(b, hi1);
        }
        alignas(16) float los[8], his[8];
        _mm_store_ps(los, lo0);
        _mm_store_ps(los + 4, lo1);
        _mm_store_ps(his, hi0);
        _mm_store_ps(his + 4, hi1);
        for (int k = 0; k < 8; ++k) {
            l = los[k] < l ? los[k] : l;
            h = his[k] > h ? his[k] : h;
        }
    }
#endif
    for (; i < count; ++i) {
        const float v = samples[i];
        l = v < l ? v : l;
        h = v > h ? v : h;
    }
    lo = l;
    hi = h;
}

FilePeaks::FilePeaks(int channels, int64_t blockSize) : channels_(channels), blockSize_(blockSize) {}

// The caller holds the lock.
void FilePeaks::Ensure(int64_t cells)
{
    if (int64_t(cells_.size()) < cells * channels_)
        cells_.resize(size_t(cells * channels_));
}

void FilePeaks::NoteComplete(int64_t first, int64_t end)
{
    for (int64_t k = first; k < end; ++k) {
        if (!CoversLocked(k, blockSize_))
            continue;
        auto next = complete_.upper_bound(k);
        if (next != complete_.begin()) {
            const auto run = std::prev(next);
            if (run->second > k)
                continue; // entered already
            if (run->second == k) {
                run->second = k + 1;
                if (next != complete_.end() && next->first == k + 1) {
                    run->second = next->second;
                    complete_.erase(next);
                }
                continue;
            }
        }
        if (next != complete_.end() && next->first == k + 1) {
            const int64_t runEnd = next->second;
            complete_.erase(next);
            complete_.emplace(k, runEnd);
        } else {
            complete_.emplace_hint(next, k, k + 1);
        }
    }
}

template <typename Range>
void FilePeaks::Feed(int64_t start, int64_t count, Range range)
{
    if (count <= 0 || start < 0)
        return;
    const int64_t B = blockSize_;
    const int64_t firstCell = start / B, lastCell = (start + count - 1) / B;
    const size_t cells = size_t(lastCell - firstCell + 1);
    // Computed outside the lock, then stored together.
    std::vector<Peak> peaks(cells * size_t(channels_));
    for (int c = 0; c < channels_; ++c) {
        for (size_t k = 0; k < cells; ++k) {
            const int64_t from = std::max(start, (firstCell + int64_t(k)) * B) - start;
            const int64_t to = std::min(start + count, (firstCell + int64_t(k) + 1) * B) - start;
            Peak& p = peaks[k * size_t(channels_) + size_t(c)];
            range(c, from, to, p.min, p.max);
        }
    }
    std::lock_guard lock(mutex_);
    Ensure(lastCell + 1);
    for (size_t k = 0; k < cells; ++k) {
        const int64_t cellStart = (firstCell + int64_t(k)) * B;
        const int64_t from = std::max(start, cellStart) - cellStart;
        const int64_t frames = std::min(start + count, cellStart + B) - cellStart - from;
        for (int c = 0; c < channels_; ++c) {
            Cell& cell = cells_[size_t((firstCell + int64_t(k)) * channels_ + c)];
            const Peak& p = peaks[k * size_t(channels_) + size_t(c)];
            if (from == 0) {
                if (int64_t(cell.covered) <= frames) {
                    cell.peak = p;
                    cell.covered = uint32_t(frames);
                }
            } else if (cell.covered == uint32_t(from)) {
                // The cell's peaks end where these frames begin: they continue them.
                cell.peak.min = std::min(cell.peak.min, p.min);
                cell.peak.max = std::max(cell.peak.max, p.max);
                cell.covered = uint32_t(from + frames);
            }
        }
    }
    NoteComplete(firstCell, lastCell + 1);
}

void FilePeaks::FeedInterleaved(const float* interleaved, int64_t start, int64_t count)
{
    const int channels = channels_;
    Feed(start, count, [&](int c, int64_t from, int64_t to, float& lo, float& hi) {
        lo = interleaved[from * channels + c];
        hi = lo;
        for (int64_t i = from + 1; i < to; ++i) {
            const float v = interleaved[i * channels + c];
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    });
}

void FilePeaks::FeedPlanar(const float* const* planes, int64_t start, int64_t count)
{
    Feed(start, count,
         [&](int c, int64_t from, int64_t to, float& lo, float& hi) { RangeOf(planes[c] + from, to - from, lo, hi); });
}

void FilePeaks::Adopt(int channel, int64_t first, const std::vector<Peak>& peaks, const std::vector<uint32_t>& covered)
{
    if (channel < 0 || channel >= channels_ || first < 0 || peaks.size() != covered.size() || peaks.empty())
        return;
    std::lock_guard lock(mutex_);
    Ensure(first + int64_t(peaks.size()));
    for (size_t i = 0; i < peaks.size(); ++i) {
        Cell& cell = cells_[size_t((first + int64_t(i)) * channels_ + channel)];
        if (covered[i] > cell.covered && covered[i] <= uint64_t(blockSize_)) {
            cell.peak = peaks[i];
            cell.covered = covered[i];
        }
    }
    NoteComplete(first, first + int64_t(peaks.size()));
}

void FilePeaks::AdoptValues(int64_t frames, const std::vector<float>& values)
{
    const int64_t cells = frames > 0 ? (frames + blockSize_ - 1) / blockSize_ : 0;
    if (cells == 0 || values.size() != size_t(cells * channels_ * 2))
        return;
    std::lock_guard lock(mutex_);
    Ensure(cells);
    for (int64_t k = 0; k < cells; ++k) {
        const uint32_t covered = uint32_t(std::min(blockSize_, frames - k * blockSize_));
        for (int c = 0; c < channels_; ++c) {
            Cell& cell = cells_[size_t(k * channels_ + c)];
            if (covered > cell.covered) {
                const size_t at = size_t((k * channels_ + c) * 2);
                cell.peak = {values[at], values[at + 1]};
                cell.covered = covered;
            }
        }
    }
    NoteComplete(0, cells);
}

bool FilePeaks::Get(int channel, int64_t cell, int64_t end, Peak& peak) const
{
    std::lock_guard lock(mutex_);
    const int64_t index = cell * channels_ + channel;
    if (channel < 0 || channel >= channels_ || cell < 0 || index >= int64_t(cells_.size()))
        return false;
    const Cell& c = cells_[size_t(index)];
    if (c.covered == 0 || cell * blockSize_ + int64_t(c.covered) != end)
        return false;
    peak = c.peak;
    return true;
}

void FilePeaks::Combine(int channel, int64_t from, int64_t to, Peak& acc,
                        std::vector<std::pair<int64_t, int64_t>>& rest) const
{
    auto missing = [&](int64_t a, int64_t b) {
        if (!rest.empty() && rest.back().second == a)
            rest.back().second = b;
        else
            rest.emplace_back(a, b);
    };
    std::lock_guard lock(mutex_);
    const int64_t B = blockSize_;
    for (int64_t k = from / B; k * B < to; ++k) {
        const int64_t a = std::max(from, k * B), b = std::min(to, (k + 1) * B);
        const int64_t index = k * channels_ + channel;
        const Cell* cell = a == k * B && index < int64_t(cells_.size()) ? &cells_[size_t(index)] : nullptr;
        if (cell && cell->covered > 0 && k * B + int64_t(cell->covered) == b) {
            acc.min = std::min(acc.min, cell->peak.min);
            acc.max = std::max(acc.max, cell->peak.max);
        } else {
            missing(a, b);
        }
    }
}

bool FilePeaks::Covers(int64_t cell, int64_t frames) const
{
    std::lock_guard lock(mutex_);
    return CoversLocked(cell, frames);
}

bool FilePeaks::CoversLocked(int64_t cell, int64_t frames) const
{
    if (cell < 0 || (cell + 1) * channels_ > int64_t(cells_.size()))
        return false;
    for (int c = 0; c < channels_; ++c)
        if (int64_t(cells_[size_t(cell * channels_ + c)].covered) != frames)
            return false;
    return true;
}

void FilePeaks::FindMissing(int64_t first, int64_t last, int64_t frames,
                            std::vector<std::pair<int64_t, int64_t>>& runs) const
{
    auto add = [&runs](int64_t from, int64_t to) { // cells [from, to)
        if (from >= to)
            return;
        if (!runs.empty() && runs.back().first + runs.back().second == from)
            runs.back().second += to - from;
        else
            runs.emplace_back(from, to - from);
    };
    std::lock_guard lock(mutex_);
    // A file that ends inside a cell has that cell's peaks cover fewer frames than a block.
    const int64_t partial = frames % blockSize_ != 0 ? frames / blockSize_ : -1;
    int64_t k = std::max<int64_t>(first, 0);
    while (k <= last) {
        const auto next = complete_.upper_bound(k);
        if (next != complete_.begin()) {
            const auto run = std::prev(next);
            if (run->second > k) {
                k = run->second;
                continue;
            }
        }
        // No cell of [k, end) covers a whole block.
        const int64_t end = next == complete_.end() ? last + 1 : std::min(next->first, last + 1);
        if (partial >= k && partial < end && CoversLocked(partial, frames - partial * blockSize_)) {
            add(k, partial);
            add(partial + 1, end);
        } else {
            add(k, end);
        }
        k = end;
    }
}

bool FilePeaks::GetValues(int64_t frames, int64_t first, int64_t count, std::vector<float>& out) const
{
    const int64_t cells = (frames + blockSize_ - 1) / blockSize_;
    out.clear();
    if (first < 0 || count < 0 || first > cells || count > cells - first)
        return false;
    std::lock_guard lock(mutex_);
    if (cells * channels_ > int64_t(cells_.size()))
        return false;
    out.reserve(size_t(count * channels_ * 2));
    for (int64_t k = first; k < first + count; ++k)
        for (int c = 0; c < channels_; ++c) {
            const Cell& cell = cells_[size_t(k * channels_ + c)];
            if (int64_t(cell.covered) != std::min(blockSize_, frames - k * blockSize_))
                return false;
            out.push_back(cell.peak.min);
            out.push_back(cell.peak.max);
        }
    return true;
}

void FilePeaks::Reserve(int64_t frames)
{
    if (frames <= 0)
        return;
    const int64_t count = (frames + blockSize_ - 1) / blockSize_;
    std::lock_guard lock(mutex_);
    cells_.reserve(size_t(count * channels_));
}

} // namespace hbe::pk
