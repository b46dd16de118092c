#include "hbe/spectral/BitMask.h"

#include <algorithm>

namespace hbe::spectral {

boost::intrusive_ptr<BitMask> BitMask::Create(int64_t columns, int32_t rows)
{
    if (columns <= 0 || rows <= 0 || columns > kMaxCells / rows)
        return nullptr;
    return new BitMask(columns, rows);
}

BitMask::BitMask(int64_t columns, int32_t rows)
    : columns_(columns), rows_(rows), words_(size_t((columns * rows + 63) / 64), 0)
{
}

bool BitMask::Get(int64_t column, int32_t row) const
{
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        return false;
    const int64_t bit = column * rows_ + row;
    return (words_[size_t(bit / 64)] >> (bit % 64)) & 1u;
}

void BitMask::Set(int64_t column, int32_t row, bool on)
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

bool BitMask::IsEmpty() const
{
    return std::all_of(words_.begin(), words_.end(), [](uint64_t w) { return w == 0; });
}

} // namespace hbe::spectral
