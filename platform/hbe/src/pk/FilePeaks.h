#pragma once
// The peaks of one audio file: for every channel, the minimum and maximum of each cell of
// `blockSize` frames of the file, with how many frames of the cell they cover. Files never change
// where they have been written (temporary files only grow), so a cell's peaks, once made, serve
// every block of every sequence that refers to it; a rescan reads only cells that have none.
// Made as audio is written, by scans on workers and from peak files; read by the main thread.
// Thread-safe.
//
// The cells are kept in pages. A page whose every cell is whole changes only by a forced rescan,
// so beyond a few such pages in memory the least recently used goes to a spill file of the peaks'
// own (unnamed, in the temporary folder) and is read back when asked for (and written again once
// a rescan changed it): the memory of a file's peaks does not grow with its length. Without a
// spill file (the folder refuses one), pages stay in memory.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "hbe/pk/PeakChannel.h"

namespace hbe::pk {

struct Peak {
    float min = 0.0f;
    float max = 0.0f;
};

class FilePeaks {
public:
    /// Cells per page, and how many whole pages stay in memory (1 MiB of a stereo file's peaks).
    static constexpr int64_t kPageCells = 1024;
    static constexpr int kResidentPages = 64;

    FilePeaks(int channels, int64_t blockSize);
    ~FilePeaks();
    FilePeaks(const FilePeaks&) = delete;
    FilePeaks& operator=(const FilePeaks&) = delete;

    int GetChannelCount() const { return channels_; }
    int64_t GetBlockSize() const { return blockSize_; }

    /// Takes the peaks of frames [start, start + count) from interleaved samples (one frame after
    /// another). A cell the frames begin inside is extended only when its peaks end where they
    /// begin; cells are never given peaks of fewer frames than they have.
    void FeedInterleaved(const float* interleaved, int64_t start, int64_t count);
    /// The same from one buffer per channel.
    void FeedPlanar(const float* const* planes, int64_t start, int64_t count);
    /// Takes the peaks of one channel's cells from `first` on, each covering `covered` frames, where
    /// the cell has none (or fewer frames).
    void Adopt(int channel, int64_t first, const std::vector<Peak>& peaks, const std::vector<uint32_t>& covered);
    /// Takes the peaks of every cell of a file of `frames` frames as a peak file holds them (for
    /// each cell, for each channel, minimum and maximum), where a cell has none (or fewer frames).
    /// Nothing when `values` are not those of every cell.
    void AdoptValues(int64_t frames, const std::vector<float>& values);
    /// The same for the cells from `first` on that `values` holds (a whole number of cells, all
    /// within the file), so that a long file's peaks can be taken a piece at a time. Nothing
    /// otherwise.
    void AdoptValues(int64_t frames, int64_t first, const std::vector<float>& values);

    /// The peaks of the cell when they cover exactly the frames from its start to `end` (its own
    /// end or an earlier one); false otherwise.
    bool Get(int channel, int64_t cell, int64_t end, Peak& peak) const;
    /// Takes into `acc` the peaks of the channel's cells that lie whole in the frames [from, to)
    /// and have them; the frame ranges it could not take are appended to `rest`.
    void Combine(int channel, int64_t from, int64_t to, Peak& acc, std::vector<std::pair<int64_t, int64_t>>& rest) const;
    /// Whether every channel of the cell has peaks covering `frames` frames.
    bool Covers(int64_t cell, int64_t frames) const;
    /// The runs of cells in [first, last] of a file of `frames` frames that some channel has no
    /// full peaks for, appended to `runs` as (first cell, cell count). Costs per run of cells
    /// found or skipped, not per cell: a rescan after an edit asks this of every block of a file.
    void FindMissing(int64_t first, int64_t last, int64_t frames, std::vector<std::pair<int64_t, int64_t>>& runs) const;
    /// The cells [first, first + count) of a file of `frames` frames, when all have their peaks,
    /// as a peak file holds them: for each cell, for each channel, its minimum and maximum.
    bool GetValues(int64_t frames, int64_t first, int64_t count, std::vector<float>& out) const;
    /// Makes room for the pages of a file of `frames` frames at once: a file read in place has
    /// its length from the start.
    void Reserve(int64_t frames);

private:
    struct Page {
        std::unique_ptr<Peak[]> peaks;       // cell * channels + channel; null while spilled or untouched
        std::unique_ptr<uint32_t[]> covered; // the same; null once every cell is whole
        int64_t cells = 0;                   // how many cells from the page's first the two hold
        bool saved = false;                  // the spill file holds its peaks
    };
    /// range(channel, from, to, lo, hi): the peaks of frames [from, to), counted from `start`.
    template <typename Range>
    void Feed(int64_t start, int64_t count, Range range);
    /// The page of the cell, holding its cells up to `last` (or the page's end), for new peaks;
    /// null when the page is whole. The caller holds the lock.
    Page* Writable(int64_t cell, int64_t last);
    /// The page's peaks, read back when spilled; null for a page with none. The caller holds the
    /// lock.
    const Peak* PeaksOf(int64_t page) const;
    /// How many frames the channel's peaks of the cell cover. The caller holds the lock.
    uint32_t CoveredLocked(int64_t cell, int channel) const;
    /// The caller holds the lock.
    bool CoversLocked(int64_t cell, int64_t frames) const;
    /// Enters the cells of [first, end) whose every channel now covers a whole block, and lets
    /// the pages that became whole drop their coverage. The caller holds the lock.
    void NoteComplete(int64_t first, int64_t end);
    /// Takes the cells of [first, end) out of the runs of whole cells.
    void ForgetComplete(int64_t first, int64_t end) const;
    bool IsWhole(int64_t page) const;
    /// Marks the whole page as used last, and sends the least recently used whole pages beyond
    /// the resident count to the spill file.
    void Used(int64_t page) const;
    bool Spill(int64_t page) const;
    bool OpenSpillFile() const;

    const int channels_;
    const int64_t blockSize_;
    mutable std::mutex mutex_;
    // Read back on demand by the const readers, so kept as mutable.
    mutable std::vector<Page> pages_;
    /// The runs of cells whose every channel covers a whole block, as first cell -> end cell; a
    /// cell's peaks never cover fewer frames later, so a cell once entered stays (unless its
    /// spilled page cannot be read back).
    mutable std::map<int64_t, int64_t> complete_;
    /// The whole pages in memory, least recently used first.
    mutable std::vector<int64_t> residentWhole_;
    mutable int spill_ = -1; // file descriptor
    mutable bool spillRefused_ = false;
};

/// The least and greatest of samples[0, count) (count >= 1), as a loop from the first sample keeping
/// `v < lo ? v : lo` and `v > hi ? v : hi` would find them.
void RangeOf(const float* samples, int64_t count, float& lo, float& hi);


} // namespace hbe::pk
