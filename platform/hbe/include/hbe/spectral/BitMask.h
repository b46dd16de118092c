#pragma once
// A spectral selection drawn on the time-frequency plane, rasterised: one 8-bit weight per cell of
// a grid of time columns by frequency rows, 0 outside the selection, 255 inside it, values between
// for a soft edge. Spectral edits apply weight / 255 of themselves in a cell; the bit view reads
// "weight not 0" and writes 255 or 0. Column c holds the samples [c, c + 1) * samples per column from the start of the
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
    /// The largest mask: 2^28 cells (256 MiB).
    static constexpr int64_t kMaxCells = dsp::spectral::CellRaster::kMaxCells;
    /// Columns of one hop of the spectral edits' frames at 44.1 and 48 kHz, unless told otherwise.
    static constexpr int64_t kDefaultSamplesPerColumn = 512;

    /// A mask of columns x rows cells, all clear. Null for a grid without cells, columns without
    /// samples, or a grid larger than kMaxCells.
    static boost::intrusive_ptr<BitMask> Create(int64_t columns, int32_t rows,
                                                int64_t samplesPerColumn = kDefaultSamplesPerColumn);
    /// A mask of its own with the same grid, cells and settings; null for null.
    static boost::intrusive_ptr<BitMask> CreateByCopy(const boost::intrusive_ptr<BitMask>& mask);
    /// A mask of columns x rows cells, all clear, of kDefaultSamplesPerColumn; without cells
    /// (GetMask null) for a grid Create refuses.
    BitMask(unsigned int columns, unsigned int rows);

    int64_t GetColumnCount() const { return raster_.GetColumnCount(); }
    int32_t GetRowCount() const { return raster_.GetRowCount(); }
    int64_t GetSamplesPerColumn() const { return raster_.GetSamplesPerColumn(); }
    /// False outside the grid.
    bool Get(int64_t column, int32_t row) const { return raster_.Get(column, row); }
    /// Ignored outside the grid.
    void Set(int64_t column, int32_t row, bool on) { raster_.Set(column, row, on); }
    /// True when no bit is set.
    bool IsEmpty() const { return raster_.IsEmpty(); }
    /// Every cell 0.
    void Clear() { raster_.Clear(); }
    /// The weights to read and write in place: rows x columns bytes, row after row (cell (x, y) at
    /// byte y * columns + x); null for a mask without cells. Not for a mask already shared.
    uint8_t* GetMask() { return raster_.Cells(); }
    const uint8_t* GetMask() const { return raster_.Cells(); }

    // Settings the drawer leaves with the mask, kept and copied with it; the edits take their
    // log mode and strength from their own arguments.
    uint32_t GetLogMode() const { return logMode_; }
    void SetLogMode(uint32_t mode) { logMode_ = mode; }
    double GetStrength() const { return strength_; }
    void SetStrength(double strength) { strength_ = strength; }
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }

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
    uint32_t logMode_ = 0;
    double strength_ = 1.0;
    uint32_t flags_ = 0;
};

} // namespace hbe::spectral
