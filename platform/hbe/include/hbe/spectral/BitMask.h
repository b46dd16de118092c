#pragma once
// A spectral selection drawn on the time-frequency plane, rasterised: one bit per cell of a grid of
// time columns by frequency rows, set where the selection lies. Spectral edits apply only where a
// bit is set. A mask is filled by whoever draws the selection and then shared by reference (the
// document, the sequence, the operations); once shared it is only read, on any thread.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe::spectral {

class BitMask : public zvcore::utility::RefCountedObject {
public:
    /// The largest mask: 2^31 cells (256 MiB).
    static constexpr int64_t kMaxCells = int64_t(1) << 31;

    /// A mask of columns x rows cells, all clear. Null for a grid without cells or larger than
    /// kMaxCells.
    static boost::intrusive_ptr<BitMask> Create(int64_t columns, int32_t rows);

    int64_t GetColumnCount() const { return columns_; }
    int32_t GetRowCount() const { return rows_; }
    /// False outside the grid.
    bool Get(int64_t column, int32_t row) const;
    /// Ignored outside the grid.
    void Set(int64_t column, int32_t row, bool on);
    /// True when no bit is set.
    bool IsEmpty() const;

private:
    BitMask(int64_t columns, int32_t rows);
    int64_t columns_;
    int32_t rows_;
    std::vector<uint64_t> words_;
};

} // namespace hbe::spectral
