#pragma once
// A spectral selection drawn on the time-frequency plane, rasterised: one bit per cell of a grid of
// time columns by frequency rows, set where the selection lies. Spectral edits apply only where a
// bit is set. Column c holds the samples [c, c + 1) * samples per column from the start of the
// spectral edit range; the rows divide 0 Hz to Nyquist evenly, bottom first (an edit in log mode
// reads them on a log axis from 20 Hz instead). A mask is filled by whoever draws the selection and
// then shared by reference (the document, the sequence, the operations); once shared it is only
// read, on any thread.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvaudiodsp/spectral/CellRaster.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe::spectral {

class BitMask : public zvcore::utility::RefCountedObject {
public:
    /// The largest mask: 2^31 cells (256 MiB).
    static constexpr int64_t kMaxCells = dsp::spectral::CellRaster::kMaxCells;
    /// Columns of one hop of the spectral edits' frames at 44.1 and 48 kHz, unless told otherwise.
    static constexpr int64_t kDefaultSamplesPerColumn = 512;

    /// A mask of columns x rows cells, all clear. Null for a grid without cells, columns without
    /// samples, or a grid larger than kMaxCells.
    static boost::intrusive_ptr<BitMask> Create(int64_t columns, int32_t rows,
                                                int64_t samplesPerColumn = kDefaultSamplesPerColumn);
    /// A mask of its own with the same grid and cells; null for null.
    static boost::intrusive_ptr<BitMask> CreateByCopy(const boost::intrusive_ptr<BitMask>& mask);

    int64_t GetColumnCount() const { return raster_.GetColumnCount(); }
    int32_t GetRowCount() const { return raster_.GetRowCount(); }
    int64_t GetSamplesPerColumn() const { return raster_.GetSamplesPerColumn(); }
    /// False outside the grid.
    bool Get(int64_t column, int32_t row) const { return raster_.Get(column, row); }
    /// Ignored outside the grid.
    void Set(int64_t column, int32_t row, bool on) { raster_.Set(column, row, on); }
    /// True when no bit is set.
    bool IsEmpty() const { return raster_.IsEmpty(); }

    /// Keeps only the cells where two selections overlap: clears every row whose middle lies
    /// outside either band [low1, high1] or [low2, high2] (fractions of Nyquist, 0 to 1) and, with
    /// `other`, every cell whose place (the same time from the first column, the same fraction of
    /// Nyquist) is not set in it. Not for a mask already shared.
    void Overlapping(float low1, float high1, float low2, float high2, const boost::intrusive_ptr<BitMask>& other);

    /// The cells as the spectral edits read them.
    const dsp::spectral::CellRaster& GetRaster() const { return raster_; }

private:
    explicit BitMask(dsp::spectral::CellRaster raster);
    dsp::spectral::CellRaster raster_;
};

} // namespace hbe::spectral
