#pragma once
// A spectral selection rasterised: one bit per cell of a grid of time columns by frequency rows.
// Column c holds the samples [c, c + 1) * samplesPerColumn from the raster's origin (the start of
// the range it was drawn on); the rows divide 0 Hz to Nyquist evenly, bottom first (an edit in log
// mode reads them on a log axis instead). Bits lie column after column, a column's rows together.

#include <cstdint>
#include <vector>

namespace dsp::spectral {

class CellRaster {
public:
    /// The largest raster: 2^31 cells (256 MiB).
    static constexpr int64_t kMaxCells = int64_t(1) << 31;

    /// An empty raster: no cell, nothing set.
    CellRaster() = default;
    /// `columns` x `rows` cells, all clear; empty (IsValid false) for a grid without cells, with
    /// columns of no samples or larger than kMaxCells.
    CellRaster(int64_t columns, int32_t rows, int64_t samplesPerColumn);

    bool IsValid() const { return columns_ > 0; }
    int64_t GetColumnCount() const { return columns_; }
    int32_t GetRowCount() const { return rows_; }
    int64_t GetSamplesPerColumn() const { return samplesPerColumn_; }

    /// False outside the grid.
    bool Get(int64_t column, int32_t row) const;
    /// Ignored outside the grid.
    void Set(int64_t column, int32_t row, bool on);
    /// Sets or clears rows [firstRow, endRow) of columns [firstColumn, endColumn), clipped to the grid.
    void Fill(int64_t firstColumn, int64_t endColumn, int32_t firstRow, int32_t endRow, bool on);
    /// True when no bit is set.
    bool IsEmpty() const;
    /// The column holding the sample `offset` samples from the origin; -1 outside the grid.
    int64_t ColumnAt(int64_t offset) const;

private:
    int64_t columns_ = 0;
    int32_t rows_ = 0;
    int64_t samplesPerColumn_ = 0;
    std::vector<uint64_t> words_;
};

} // namespace dsp::spectral
