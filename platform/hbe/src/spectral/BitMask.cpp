/*
 * Holds a time-frequency selection as a raster of on/off cells, with a log mode, a strength and
 * flags beside it. Create and CreateByCopy hand out reference-counted masks, and Overlapping then
 * narrows a mask in place: it only clears cells and never sets one.
 */
#include "hbe/spectral/BitMask.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace hbe::spectral {

BitMask::BitMask(dsp::spectral::CellRaster raster) : raster_(std::move(raster)) {}

// A row count above INT32_MAX becomes 0 instead of wrapping to a negative number in the cast.
BitMask::BitMask(unsigned int columns, unsigned int rows)
    : raster_(int64_t(columns), rows > unsigned(INT32_MAX) ? 0 : int32_t(rows), kDefaultSamplesPerColumn)
{
}

boost::intrusive_ptr<BitMask> BitMask::Create(int64_t columns, int32_t rows, int64_t samplesPerColumn)
{
    dsp::spectral::CellRaster raster(columns, rows, samplesPerColumn);
    if (!raster.IsValid())
        return nullptr;
    return new BitMask(std::move(raster));
}

boost::intrusive_ptr<BitMask> BitMask::CreateByCopy(const boost::intrusive_ptr<BitMask>& mask)
{
    if (!mask)
        return nullptr;
    // The constructor takes only the raster, so the other fields are copied one by one; a new
    // field needs a line here too.
    boost::intrusive_ptr<BitMask> copy(new BitMask(mask->raster_));
    copy->logMode_ = mask->logMode_;
    copy->strength_ = mask->strength_;
    copy->flags_ = mask->flags_;
    return copy;
}

void BitMask::Overlapping(float low1, float high1, float low2, float high2, const boost::intrusive_ptr<BitMask>& other)
{
    const int32_t rows = raster_.GetRowCount();
    const int64_t columns = raster_.GetColumnCount();
    // The limits are fractions of the mask's height. Ranges that don't meet give low > high, which
    // keeps no row and clears the whole mask.
    const double low = std::max(low1, low2), high = std::min(high1, high2);
    std::vector<char> keepRow(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r) {
        const double middle = (double(r) + 0.5) / double(rows);
        keepRow[size_t(r)] = middle >= low && middle <= high;
    }
    const dsp::spectral::CellRaster* o = other && other.get() != this ? &other->raster_ : nullptr;
    for (int64_t c = 0; c < columns; ++c) {
        // The other mask's column holding this column's middle sample.
        int64_t otherColumn = -1;
        if (o)
            otherColumn = o->ColumnAt((2 * c + 1) * raster_.GetSamplesPerColumn() / 2);
        for (int32_t r = 0; r < rows; ++r) {
            if (!raster_.Get(c, r))
                continue;
            bool keep = keepRow[size_t(r)];
            if (keep && o) {
                // The cell's middle is scaled to the other mask's rows: row 1 of 4 has its middle
                // at 0.375, which is row 3 of 8.
                const auto otherRow = int32_t((double(r) + 0.5) / double(rows) * o->GetRowCount());
                keep = otherColumn >= 0 && o->Get(otherColumn, otherRow);
            }
            if (!keep)
                raster_.Set(c, r, false);
        }
    }
}

} // namespace hbe::spectral
