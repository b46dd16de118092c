#include "zvaudiodsp/spectral/CellRaster.h"

#include <algorithm>

namespace dsp::spectral {

CellRaster::CellRaster(int64_t columns, int32_t rows, int64_t samplesPerColumn)
{
    if (columns <= 0 || rows <= 0 || samplesPerColumn <= 0 || columns > kMaxCells / rows)
        return;
    columns_ = columns;
    rows_ = rows;
    samplesPerColumn_ = samplesPerColumn;
    words_.assign(size_t((columns * rows + 63) / 64), 0);
}

bool CellRaster::Get(int64_t column, int32_t row) const
{
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        return false;
    const int64_t bit = column * rows_ + row;
    return (words_[size_t(bit / 64)] >> (bit % 64)) & 1u;
}

void CellRaster::Set(int64_t column, int32_t row, bool on)
{
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        return;
    const int64_t bit = column * rows_ + row;
    const uint64_t mask = uint64_t(1) << (bit % 64);
    if (on)
        words_[size_t(bit / 64)] |= mask;
    else
        words_[size_t(bit / 64)] &= ~mask;
}

void CellRaster::Fill(int64_t firstColumn, int64_t endColumn, int32_t firstRow, int32_t endRow, bool on)
{
    firstColumn = std::max<int64_t>(firstColumn, 0);
    endColumn = std::min(endColumn, columns_);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, rows_);
    for (int64_t c = firstColumn; c < endColumn; ++c)
        for (int32_t r = firstRow; r < endRow; ++r)
            Set(c, r, on);
}

bool CellRaster::IsEmpty() const
{
    return std::all_of(words_.begin(), words_.end(), [](uint64_t w) { return w == 0; });
}

int64_t CellRaster::ColumnAt(int64_t offset) const
{
    if (offset < 0 || columns_ == 0)
        return -1;
    const int64_t column = offset / samplesPerColumn_;
    return column < columns_ ? column : -1;
}

} // namespace dsp::spectral
