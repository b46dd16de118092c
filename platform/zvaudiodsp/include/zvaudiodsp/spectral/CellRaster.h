#pragma once
// A spectral selection rasterised: one 8-bit weight per cell of a grid of time columns by
// frequency rows, 0 outside the selection, 255 fully inside it, values between for a soft edge (an
// edit applies weight / 255 of itself there). Column c holds the samples [c, c + 1) *
// samplesPerColumn from the raster's origin (the start of the range it was drawn on); the rows
// divide 0 Hz to Nyquist evenly, bottom first (an edit in log mode reads them on a log axis
// instead). Cells lie row after row, a row's columns together: cell (column, row) is byte
// row * columns + column of Cells().

#include <cstdint>
#include <vector>

namespace dsp::spectral {

class CellRaster {
public:
    /// The largest raster: 2^28 cells (256 MiB).
    static constexpr int64_t kMaxCells = int64_t(1) << 28;
    /// The weight of a cell fully inside the selection.
    static constexpr uint8_t kFull = 255;

    /// An empty raster: no cell, nothing set.
    CellRaster() = default;
    /// `columns` x `rows` cells, all clear; empty (IsValid false) for a grid without cells, with
    /// columns of no samples or larger than kMaxCells.
    CellRaster(int64_t columns, int32_t rows, int64_t samplesPerColumn);

    bool IsValid() const { return columns_ > 0; }
    int64_t GetColumnCount() const { return columns_; }
    int32_t GetRowCount() const { return rows_; }
    int64_t GetSamplesPerColumn() const { return samplesPerColumn_; }

    /// Whether the cell's weight is not 0; false outside the grid.
    bool Get(int64_t column, int32_t row) const { return GetWeight(column, row) != 0; }
    /// Sets the weight to kFull or 0; ignored outside the grid.
    void Set(int64_t column, int32_t row, bool on) { SetWeight(column, row, on ? kFull : 0); }
    /// 0 outside the grid.
    uint8_t GetWeight(int64_t column, int32_t row) const;
    /// Ignored outside the grid.
    void SetWeight(int64_t column, int32_t row, uint8_t weight);
    /// Sets or clears rows [firstRow, endRow) of columns [firstColumn, endColumn), clipped to the grid.
    void Fill(int64_t firstColumn, int64_t endColumn, int32_t firstRow, int32_t endRow, bool on);
    /// Every cell 0.
    void Clear();
    /// True when every weight is 0.
    bool IsEmpty() const;
    /// The column holding the sample `offset` samples from the origin; -1 outside the grid.
    int64_t ColumnAt(int64_t offset) const;

    /// The weights, rows x columns bytes, row after row; null for an empty raster.
    uint8_t* Cells() { return cells_.empty() ? nullptr : cells_.data(); }
    const uint8_t* Cells() const { return cells_.empty() ? nullptr : cells_.data(); }

private:
    int64_t columns_ = 0;
    int32_t rows_ = 0;
    int64_t samplesPerColumn_ = 0;
    std::vector<uint8_t> cells_;
};

} // namespace dsp::spectral
