/*
 * Keeps the lowest and highest sample of each fixed-size block of a file, per channel, so that
 * ranges can be summed up without reading the samples again. Cells are grouped in pages. A page
 * starts out partial, with a count of covered frames for each cell and channel, and becomes whole
 * once each of its cells covers a full block. Whole pages drop their counts and may move to an
 * unnamed spill file, from which PeaksOf brings them back. Public calls take the mutex; the
 * helpers that handle pages, runs and the spill file expect it to be held.
 */
#include "FilePeaks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "hbe/AppConstants.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hbe::pk {

// Picks the smallest power of two from 64 that reaches about 5 ms of audio, with 4096 as the
// limit. 44100 / 200 is 220, so the size goes 64, 128, 256 and stops; 96000 / 200 is 480 and gives
// 512.
int64_t GetBestBlockSize(int32_t sampleRate)
{
    if (sampleRate <= 0)
        return 256;
    int64_t size = 64;
    while (size < sampleRate / 200 && size < 4096)
        size *= 2;
    return size;
}

// Needs at least one sample, as the first one seeds both results. A NaN further on loses each
// comparison and is skipped, while a NaN in first place stays as the result.
void RangeOf(const float* samples, int64_t count, float& lo, float& hi)
{
    float l = samples[0], h = l;
    int64_t i = 1;
#if defined(__SSE2__)
    // 17 is the seed sample plus two rounds of eight; below that the plain loop does the work.
    // With 20 samples the rounds take 1 to 16 and the plain loop 17 to 19.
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
        // Folds the eight lanes into one pair, with the same comparisons as the plain loop.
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

FilePeaks::~FilePeaks()
{
    // The spill file has no name, so closing it also gives its disk space back.
    if (spill_ >= 0)
        ::close(spill_);
}

// Frames of the cell, counted from its start, that its peaks stand for. A page with counts answers
// from them, and cells it has not grown to yet have 0. A page without counts is whole and answers
// a full block, even while its peaks lie in the spill file.
uint32_t FilePeaks::CoveredLocked(int64_t cell, int channel) const
{
    const int64_t p = cell / kPageCells;
    if (cell < 0 || p >= int64_t(pages_.size()))
        return 0;
    const Page& page = pages_[size_t(p)];
    if (page.covered) {
        const int64_t k = cell % kPageCells;
        return k < page.cells ? page.covered[size_t(k * channels_ + channel)] : 0;
    }
    return page.peaks || page.saved ? uint32_t(blockSize_) : 0;
}

bool FilePeaks::IsWhole(int64_t p) const
{
    const Page& page = pages_[size_t(p)];
    return !page.covered && (page.peaks || page.saved);
}

// Returns the cell's page ready for writing, with room up to `last` or the page's end, or null
// when the page is whole. Resizing `pages_` can move the pages, so a returned pointer must not be
// kept across another call.
FilePeaks::Page* FilePeaks::Writable(int64_t cell, int64_t last)
{
    const int64_t p = cell / kPageCells;
    if (p >= int64_t(pages_.size()))
        pages_.resize(size_t(p + 1));
    Page& page = pages_[size_t(p)];
    if (IsWhole(p))
        return nullptr;
    // Grown as cells are touched, so that a short file's peaks take no whole page.
    const int64_t needed = std::min(last - p * kPageCells, kPageCells - 1) + 1;
    if (needed > page.cells) {
        // Doubling keeps repeated small feeds from copying each time. A fresh page fed up to cell
        // 9 gets 10 cells; when cell 10 follows, 11 are needed and 20 are made, if the page holds
        // that many.
        const int64_t cells = std::min(kPageCells, std::max(needed, page.cells * 2));
        const size_t n = size_t(cells * channels_), kept = size_t(page.cells * channels_);
        std::unique_ptr<Peak[]> peaks(new Peak[n]());
        // Zeroed on purpose: a count of 0 marks a cell that has no peaks yet.
        std::unique_ptr<uint32_t[]> covered(new uint32_t[n]());
        std::copy_n(page.peaks.get(), kept, peaks.get());
        std::copy_n(page.covered.get(), kept, covered.get());
        page.peaks = std::move(peaks);
        page.covered = std::move(covered);
        page.cells = cells;
    }
    return &page;
}

// Peaks of the page, read back from the spill file if need be, or null when there are none.
// Reading a page can push another one out of memory, so a pointer from an earlier call must not be
// used after a call for a different page. On a partial page the caller has to check the cell's
// coverage before it indexes.
const Peak* FilePeaks::PeaksOf(int64_t p) const
{
    if (p < 0 || p >= int64_t(pages_.size()))
        return nullptr;
    Page& page = pages_[size_t(p)];
    if (!page.peaks && page.saved) {
        const size_t n = size_t(kPageCells * channels_);
        std::unique_ptr<Peak[]> peaks(new Peak[n]);
        const size_t bytes = n * sizeof(Peak);
        // Each page has its fixed place in the spill file, which works because only whole pages,
        // all of equal size, are written there.
        const off_t at = off_t(p) * off_t(bytes);
        size_t done = 0;
        while (done < bytes) {
            const ssize_t got = ::pread(spill_, reinterpret_cast<char*>(peaks.get()) + done, bytes - done,
                                        at + off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            // An end of file counts as a failure too, since a saved page has to come back in full.
            if (got <= 0)
                break;
            done += size_t(got);
        }
        if (done < bytes) {
            // The peaks are gone: the page has none, and a rescan finds its cells missing.
            page.saved = false;
            // With 0 cells Writable allocates new arrays. A count left at full size would make it
            // hand out a page whose arrays are null.
            page.cells = 0;
            ForgetComplete(p * kPageCells, (p + 1) * kPageCells);
            return nullptr;
        }
        page.peaks = std::move(peaks);
        page.cells = kPageCells;
    }
    // Partial pages are not listed for spilling, as their counts exist only in memory.
    if (IsWhole(p))
        Used(p);
    return page.peaks.get();
}

// Moves the page to the back of the list, which runs from the least to the most recently used, and
// then spills from the front until the limit is met. When spilling fails the list simply stays
// longer.
void FilePeaks::Used(int64_t p) const
{
    const auto at = std::find(residentWhole_.begin(), residentWhole_.end(), p);
    if (at != residentWhole_.end())
        residentWhole_.erase(at);
    residentWhole_.push_back(p);
    while (int64_t(residentWhole_.size()) > kResidentPages && !spillRefused_) {
        const int64_t oldest = residentWhole_.front();
        if (!Spill(oldest))
            break;
        residentWhole_.erase(residentWhole_.begin());
    }
}

bool FilePeaks::OpenSpillFile() const
{
    if (spill_ >= 0)
        return true;
    if (spillRefused_)
        return false;
    std::error_code error;
    const std::filesystem::path folder = zvcore::UTF16to8(AppConstants::GetApplicationSpecificTempFolder());
    std::filesystem::create_directories(folder, error);
    // Unnamed: nothing is left behind, whatever way the process ends.
    spill_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Not every file system supports O_TMPFILE. A named file that is unlinked right after it is
    // opened serves the same end.
    if (spill_ < 0) {
        std::string path = (folder / "peaks-XXXXXX").string();
        spill_ = ::mkostemp(path.data(), O_CLOEXEC);
        if (spill_ >= 0)
            ::unlink(path.c_str());
    }
    // Remembered, so that a folder that cannot be written to is tried only once.
    spillRefused_ = spill_ < 0;
    return !spillRefused_;
}

bool FilePeaks::Spill(int64_t p) const
{
    Page& page = pages_[size_t(p)];
    // A page read back and not changed since still has a valid copy in the spill file, so its
    // memory can go without another write.
    if (!page.saved) {
        if (!OpenSpillFile())
            return false;
        const size_t bytes = size_t(kPageCells * channels_) * sizeof(Peak);
        const off_t at = off_t(p) * off_t(bytes);
        size_t done = 0;
        while (done < bytes) {
            const ssize_t put = ::pwrite(spill_, reinterpret_cast<const char*>(page.peaks.get()) + done,
                                         bytes - done, at + off_t(done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                // A full disk: the pages stay in memory from now on.
                spillRefused_ = true;
                return false;
            }
            done += size_t(put);
        }
        page.saved = true;
    }
    page.peaks.reset();
    return true;
}

// Enters the cells of [first, end) that cover a full block in every channel into `complete_`,
// which maps the start of each run to its end. Runs neither overlap nor touch: with [0, 3) and [4,
// 6) present, entering cell 3 leaves the single run [0, 6).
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
        // The run is keyed by its start, so extending it downwards means that it has to be entered
        // anew.
        if (next != complete_.end() && next->first == k + 1) {
            const int64_t runEnd = next->second;
            complete_.erase(next);
            complete_.emplace(k, runEnd);
        } else {
            complete_.emplace_hint(next, k, k + 1);
        }
    }
    // The pages whose every cell is now whole.
    const int64_t K = kPageCells;
    for (int64_t p = first / K; p * K < end && p < int64_t(pages_.size()); ++p) {
        Page& page = pages_[size_t(p)];
        if (!page.covered)
            continue;
        const auto run = complete_.upper_bound(p * K);
        // The run that begins at or before the page's first cell has to reach the page's end; as
        // touching runs are joined, one run is enough to check.
        if (run == complete_.begin() || std::prev(run)->second < (p + 1) * K)
            continue;
        // Without its counts the page is whole from here on and may be spilled, which Used can do
        // at once to older pages.
        page.covered.reset();
        Used(p);
    }
}

// Cuts [first, end) out of the runs: forgetting [4, 6) in a run [0, 10) leaves [0, 4) and [6, 10).
void FilePeaks::ForgetComplete(int64_t first, int64_t end) const
{
    auto run = complete_.upper_bound(first);
    if (run != complete_.begin())
        --run;
    while (run != complete_.end() && run->first < end) {
        const int64_t from = run->first, to = run->second;
        // The search starts one run early, and that run may end before the cut begins.
        if (to <= first) {
            ++run;
            continue;
        }
        run = complete_.erase(run);
        if (from < first)
            complete_.emplace(from, first);
        if (to > end)
            run = complete_.emplace(end, to).first;
    }
}

template <typename Range>
void FilePeaks::Feed(int64_t start, int64_t count, Range range)
{
    if (count <= 0 || start < 0)
        return;
    const int64_t B = blockSize_;
    // With blocks of 256, frames 300 to 799 touch cells 1 to 3, which take the offsets [0, 212),
    // [212, 468) and [468, 500) of the fed samples. No touched cell gets an empty range, so
    // `range` can read its first sample.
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
    const int64_t K = kPageCells;
    Page* page = nullptr;
    Peak* whole = nullptr;
    int64_t pageIndex = -1;
    for (size_t k = 0; k < cells; ++k) {
        const int64_t cell = firstCell + int64_t(k);
        if (cell / K != pageIndex) {
            pageIndex = cell / K;
            // Fetched anew for each page, since growing `pages_` or loading a page can make the
            // earlier pointers invalid.
            page = Writable(cell, lastCell);
            // A whole page is fed only by a forced rescan, which replaces peaks that may have come
            // from a peak file that does not match the samples; its spilled copy is then stale.
            whole = page || !PeaksOf(pageIndex) ? nullptr : pages_[size_t(pageIndex)].peaks.get();
            if (!page && !whole)
                page = Writable(cell, lastCell); // its spilled peaks were lost: filled anew
        }
        const int64_t cellStart = cell * B;
        const int64_t from = std::max(start, cellStart) - cellStart;
        const int64_t frames = std::min(start + count, cellStart + B) - cellStart - from;
        if (!page) {
            // A whole page has no counts to tell a part of a cell by, so only frames that fill the
            // cell replace its peaks.
            if (!whole || from != 0 || frames != B)
                continue;
            for (int c = 0; c < channels_; ++c) {
                Peak& peak = whole[size_t((cell % K) * channels_ + c)];
                const Peak& p = peaks[k * size_t(channels_) + size_t(c)];
                // Compared byte by byte, so that equal NaN peaks count as unchanged. Only a real
                // change makes the spilled copy stale and costs another write.
                if (std::memcmp(&peak, &p, sizeof(Peak)) != 0) {
                    peak = p;
                    pages_[size_t(pageIndex)].saved = false;
                }
            }
            continue;
        }
        for (int c = 0; c < channels_; ++c) {
            const size_t at = size_t((cell % K) * channels_ + c);
            Peak& peak = page->peaks[at];
            uint32_t& covered = page->covered[at];
            const Peak& p = peaks[k * size_t(channels_) + size_t(c)];
            if (from == 0) {
                // Frames from the cell's start replace what is there unless they cover less. Equal
                // coverage replaces as well, so a rescan can correct peaks.
                if (int64_t(covered) <= frames) {
                    peak = p;
                    covered = uint32_t(frames);
                }
            } else if (covered == uint32_t(from)) {
                // The cell's peaks end where these frames begin: they continue them.
                peak.min = std::min(peak.min, p.min);
                peak.max = std::max(peak.max, p.max);
                covered = uint32_t(from + frames);
            }
        }
    }
    // Run after all cells are stored, because it can make pages whole and so take away the counts
    // the loop writes to.
    NoteComplete(firstCell, lastCell + 1);
}

void FilePeaks::FeedInterleaved(const float* interleaved, int64_t start, int64_t count)
{
    const int channels = channels_;
    Feed(start, count, [&](int c, int64_t from, int64_t to, float& lo, float& hi) {
        // Offsets are relative to `start`, so the buffer begins with the first fed frame. The
        // comparisons treat NaN as RangeOf does.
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

// Takes over one channel's peaks with their counts, from cell `first` on. A cell is replaced only
// when the new peaks cover more frames than those held, so older or shorter data cannot undo a
// scan.
void FilePeaks::Adopt(int channel, int64_t first, const std::vector<Peak>& peaks, const std::vector<uint32_t>& covered)
{
    if (channel < 0 || channel >= channels_ || first < 0 || peaks.size() != covered.size() || peaks.empty())
        return;
    std::lock_guard lock(mutex_);
    const int64_t K = kPageCells;
    Page* page = nullptr;
    int64_t pageIndex = -1;
    for (size_t i = 0; i < peaks.size(); ++i) {
        const int64_t cell = first + int64_t(i);
        if (cell / K != pageIndex) {
            pageIndex = cell / K;
            page = Writable(cell, first + int64_t(peaks.size()) - 1); // null when whole: no cell has fewer frames
        }
        if (!page)
            continue;
        const size_t at = size_t((cell % K) * channels_ + channel);
        // A count above a block would break the rule that a full cell covers exactly `blockSize_`
        // frames, so such entries are passed over.
        if (covered[i] > page->covered[at] && covered[i] <= uint64_t(blockSize_)) {
            page->peaks[at] = peaks[i];
            page->covered[at] = covered[i];
        }
    }
    NoteComplete(first, first + int64_t(peaks.size()));
}

void FilePeaks::AdoptValues(int64_t frames, const std::vector<float>& values)
{
    // Rounded up, so a short last block has a cell: 1000 frames in blocks of 256 make 4 cells, and
    // stereo then needs 4 * 2 * 2 = 16 values. Any other number of values is rejected.
    const int64_t cells = frames > 0 ? (frames + blockSize_ - 1) / blockSize_ : 0;
    if (cells == 0 || values.size() != size_t(cells * channels_ * 2))
        return;
    AdoptValues(frames, 0, values);
}

// Values come cell by cell, then channel by channel, as lowest and highest. They have to fill
// entire cells and stay within the file; otherwise nothing is taken over.
void FilePeaks::AdoptValues(int64_t frames, int64_t first, const std::vector<float>& values)
{
    const int64_t cells = frames > 0 ? (frames + blockSize_ - 1) / blockSize_ : 0;
    const size_t perCell = size_t(channels_) * 2;
    if (first < 0 || first >= cells || values.empty() || values.size() % perCell != 0 ||
        int64_t(values.size() / perCell) > cells - first)
        return;
    const int64_t end = first + int64_t(values.size() / perCell);
    std::lock_guard lock(mutex_);
    const int64_t K = kPageCells;
    for (int64_t p = first / K; p * K < end; ++p) {
        const int64_t from = std::max(first, p * K), to = std::min(end, (p + 1) * K);
        Page* page = Writable(from, cells - 1);
        if (!page)
            continue;
        for (int64_t k = from; k < to; ++k) {
            // Plain values carry no counts, so these follow from the file's length: with 1000
            // frames in blocks of 256 the last cell covers 1000 - 768 = 232.
            const uint32_t covered = uint32_t(std::min(blockSize_, frames - k * blockSize_));
            for (int c = 0; c < channels_; ++c) {
                const size_t at = size_t((k % K) * channels_ + c);
                if (covered > page->covered[at]) {
                    // For stereo, the third cell's second channel lies at (2 * 2 + 1) * 2 = 10,
                    // with its highest value at 11.
                    const size_t in = size_t(((k - first) * channels_ + c) * 2);
                    page->peaks[at] = {values[in], values[in + 1]};
                    page->covered[at] = covered;
                }
            }
        }
        // Page by page, so that a long file's pages can go to the spill file as they become whole.
        NoteComplete(from, to);
    }
}

// Gives the cell's peaks only if they stand for exactly the frames from its start to `end`. With
// blocks of 256, cell 3 starts at 768, so a cell that covers 100 frames answers for an `end` of
// 868 and no other.
bool FilePeaks::Get(int channel, int64_t cell, int64_t end, Peak& peak) const
{
    std::lock_guard lock(mutex_);
    if (channel < 0 || channel >= channels_ || cell < 0)
        return false;
    const uint32_t covered = CoveredLocked(cell, channel);
    if (covered == 0 || cell * blockSize_ + int64_t(covered) != end)
        return false;
    const Peak* peaks = PeaksOf(cell / kPageCells);
    if (!peaks)
        return false;
    peak = peaks[size_t((cell % kPageCells) * channels_ + channel)];
    return true;
}

// Widens `acc` by the stored peaks that fit into [from, to) and appends the frame ranges they
// leave open to `rest`. The caller has to seed `acc` and scan those ranges itself.
void FilePeaks::Combine(int channel, int64_t from, int64_t to, Peak& acc,
                        std::vector<std::pair<int64_t, int64_t>>& rest) const
{
    auto missing = [&](int64_t a, int64_t b) {
        // Neighbouring gaps are joined, so the caller reads them in one go.
        if (!rest.empty() && rest.back().second == a)
            rest.back().second = b;
        else
            rest.emplace_back(a, b);
    };
    if (channel < 0 || channel >= channels_) {
        if (from < to)
            missing(from, to);
        return;
    }
    std::lock_guard lock(mutex_);
    const int64_t B = blockSize_, K = kPageCells;
    const Peak* peaks = nullptr;
    int64_t pageIndex = -1;
    for (int64_t k = from / B; k * B < to; ++k) {
        const int64_t a = std::max(from, k * B), b = std::min(to, (k + 1) * B);
        // Peaks cannot be split, so a cell counts only if its frames are exactly those wanted of
        // it. For [100, 600) in blocks of 256, cell 0 is left open from 100, cell 1 is used, and
        // cell 2 is used only if it covers exactly 88 frames.
        const uint32_t covered = a == k * B ? CoveredLocked(k, channel) : 0;
        if (covered > 0 && k * B + int64_t(covered) == b) {
            if (k / K != pageIndex) {
                pageIndex = k / K;
                peaks = PeaksOf(pageIndex);
            }
            // The page's spilled peaks may turn out to be unreadable; the cell is then left to the
            // caller like one never scanned.
            if (peaks) {
                const Peak& cell = peaks[size_t((k % K) * channels_ + channel)];
                acc.min = std::min(acc.min, cell.min);
                acc.max = std::max(acc.max, cell.max);
                continue;
            }
        }
        missing(a, b);
    }
}

bool FilePeaks::Covers(int64_t cell, int64_t frames) const
{
    std::lock_guard lock(mutex_);
    return CoversLocked(cell, frames);
}

// Asks for exactly `frames` in every channel; a cell that covers more does not count either.
bool FilePeaks::CoversLocked(int64_t cell, int64_t frames) const
{
    if (cell < 0 || cell / kPageCells >= int64_t(pages_.size()))
        return false;
    for (int c = 0; c < channels_; ++c)
        if (int64_t(CoveredLocked(cell, c)) != frames)
            return false;
    return true;
}

// Lists the cells of first to last, both included, that still need a scan. Each entry is a first
// cell and a number of cells, unlike the start and end pairs of Combine.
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
            // Jumps over the entire run, so a long scanned file takes few steps.
            const auto run = std::prev(next);
            if (run->second > k) {
                k = run->second;
                continue;
            }
        }
        // No cell of [k, end) covers a whole block.
        const int64_t end = next == complete_.end() ? last + 1 : std::min(next->first, last + 1);
        // The short last cell never enters `complete_`, so it is checked apart. With 1000 frames
        // in blocks of 256 that is cell 3, done when it covers 232 frames, and the open stretch is
        // then split around it.
        if (partial >= k && partial < end && CoversLocked(partial, frames - partial * blockSize_)) {
            add(k, partial);
            add(partial + 1, end);
        } else {
            add(k, end);
        }
        k = end;
    }
}

// Writes the peaks of `count` cells in the order AdoptValues reads them. It is all or nothing: one
// cell without its full coverage empties `out` and returns false.
bool FilePeaks::GetValues(int64_t frames, int64_t first, int64_t count, std::vector<float>& out) const
{
    const int64_t cells = (frames + blockSize_ - 1) / blockSize_;
    out.clear();
    // Compared as `cells - first`, so that a huge `count` cannot overflow a sum.
    if (first < 0 || count < 0 || first > cells || count > cells - first)
        return false;
    std::lock_guard lock(mutex_);
    const int64_t K = kPageCells;
    if (cells > 0 && (cells - 1) / K >= int64_t(pages_.size()))
        return false;
    out.reserve(size_t(count * channels_ * 2));
    const Peak* peaks = nullptr;
    int64_t pageIndex = -1;
    for (int64_t k = first; k < first + count; ++k) {
        if (k / K != pageIndex) {
            pageIndex = k / K;
            peaks = PeaksOf(pageIndex);
        }
        for (int c = 0; c < channels_; ++c) {
            // Tested before the peaks are read, since a partial page's arrays may end before this
            // cell.
            if (!peaks || int64_t(CoveredLocked(k, c)) != std::min(blockSize_, frames - k * blockSize_)) {
                out.clear();
                return false;
            }
            const Peak& cell = peaks[size_t((k % K) * channels_ + c)];
            out.push_back(cell.min);
            out.push_back(cell.max);
        }
    }
    return true;
}

void FilePeaks::Reserve(int64_t frames)
{
    if (frames <= 0)
        return;
    const int64_t cells = (frames + blockSize_ - 1) / blockSize_;
    std::lock_guard lock(mutex_);
    // Makes room for the page entries only. No page comes into being, so coverage stays as it was,
    // and later growth need not move the entries.
    pages_.reserve(size_t((cells + kPageCells - 1) / kPageCells));
}

} // namespace hbe::pk
