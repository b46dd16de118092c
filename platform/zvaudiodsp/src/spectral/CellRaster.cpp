/*
 * Keeps one weight byte per cell in a single array, row after row, where reads outside the grid
 * give 0 and writes there are dropped.
 */
#include "zvaudiodsp/spectral/CellRaster.h"

#include <algorithm>

namespace dsp::spectral {

CellRaster::CellRaster(int64_t columns, int32_t rows, int64_t samplesPerColumn)
{
    // Dividing kMaxCells by rows bounds the cell count without forming columns * rows, which could
    // overflow.
    if (columns <= 0 || rows <= 0 || samplesPerColumn <= 0 || columns > kMaxCells / rows)
        return;
    columns_ = columns;
    rows_ = rows;
    samplesPerColumn_ = samplesPerColumn;
    cells_.assign(size_t(columns * rows), 0);
}

uint8_t CellRaster::GetWeight(int64_t column, int32_t row) const
{
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        return 0;
    return cells_[size_t(int64_t(row) * columns_ + column)];
}

void CellRaster::SetWeight(int64_t column, int32_t row, uint8_t weight)
{
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        return;
    cells_[size_t(int64_t(row) * columns_ + column)] = weight;
}

void CellRaster::Fill(int64_t firstColumn, int64_t endColumn, int32_t firstRow, int32_t endRow, bool on)
{
    firstColumn = std::max<int64_t>(firstColumn, 0);
    endColumn = std::min(endColumn, columns_);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, rows_);
    // std::fill needs an ordered range, so this test must precede it; an empty row range simply
    // skips the loop.
    if (firstColumn >= endColumn)
        return;
    for (int32_t r = firstRow; r < endRow; ++r) {
        uint8_t* row = cells_.data() + int64_t(r) * columns_;
        std::fill(row + firstColumn, row + endColumn, on ? kFull : uint8_t(0));
    }
}

void CellRaster::Clear() { std::fill(cells_.begin(), cells_.end(), uint8_t(0)); }

bool CellRaster::IsEmpty() const
{
    // True for a raster without cells too, as all_of holds on an empty range.
    return std::all_of(cells_.begin(), cells_.end(), [](uint8_t w) { return w == 0; });
}

int64_t CellRaster::ColumnAt(int64_t offset) const
{
    // Division truncates towards zero, so with 512 samples per column offset -1 would land in
    // column 0.
    if (offset < 0 || columns_ == 0)
        return -1;
    const int64_t column = offset / samplesPerColumn_;
    return column < columns_ ? column : -1;
}

} // namespace dsp::spectral
