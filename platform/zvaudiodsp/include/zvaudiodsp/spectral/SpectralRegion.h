#pragma once
// The region a spectral edit applies to: a time range by a band of frequencies, or the cells of a
// mask within that range; inverted, the other frequencies of the range. An edit gives the
// region's cells one gain and the other cells of the range another: removing the region's content
// is (0, 1), keeping only it (1, 0), negating it (-1, 1), scaling it (g, 1).

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "zvaudiodsp/spectral/Stft.h"

namespace dsp::spectral {

class CellRaster;

struct SpectralRegion {
    /// The time range, sample positions of the rendered channels.
    int64_t start = 0;
    int64_t length = 0;
    /// The band, Hz; the defaults hold every frequency.
    double lowHz = 0.0;
    double highHz = std::numeric_limits<double>::infinity();
    /// The selected cells, within the band; null for the band alone. Not owned: it must outlive
    /// every use of the region.
    const CellRaster* mask = nullptr;
    /// Sample position of the mask's first column.
    int64_t maskOrigin = 0;
    /// The region is the range's other frequencies (the cells not selected).
    bool inverse = false;
    /// The mask's rows divide 20 Hz to Nyquist on a log axis instead of 0 Hz to Nyquist evenly.
    bool logRows = false;
};

/// Which cells of frames of one size a region holds, worked out once for many frames.
class RegionCells {
public:
    RegionCells(const SpectralRegion& region, int sampleRate, int frameSize);

    int BinCount() const { return int(inBand_.size()); }
    /// Whether a frame centred on `centre` belongs to the region's time range.
    bool InTime(int64_t centre) const { return centre >= start_ && centre < end_; }
    /// member[k] = the share of the region (0 to 255, the mask's weight; 255 for a band) of bin k of
    /// the frame centred on `centre`, 0 outside it (all 0 outside the time range); inverted, 255
    /// less that. False when no bin has a share.
    bool Cells(int64_t centre, uint8_t* member) const;
    /// Without a mask: the region's bins are [first, end) (or all the others when inverted).
    bool IsBand() const { return mask_ == nullptr; }
    int FirstBandBin() const { return firstBin_; }
    int EndBandBin() const { return endBin_; }
    bool IsInverse() const { return inverse_; }
    /// The mask's row bin k reads; on a log axis the bins below 20 Hz read the bottom row.
    int RowOfBin(int k) const { return rowOfBin_[size_t(k)]; }

private:
    int64_t start_ = 0, end_ = 0;
    const CellRaster* mask_ = nullptr;
    int64_t maskOrigin_ = 0;
    bool inverse_ = false;
    int firstBin_ = 0, endBin_ = 0;
    std::vector<uint8_t> inBand_;
    std::vector<int32_t> rowOfBin_;
};

/// The gains of the spectral edit: invert true removes the region's content (0, 1), false keeps
/// only it (1, 0).
struct RegionGains {
    float inside = 0.0f;
    float outside = 1.0f;
};
RegionGains SpectralEditGains(bool invert);

/// The edit that multiplies the region's cells by `gains.inside` and the other cells of frames
/// centred in its time range by `gains.outside`; frames centred outside pass unchanged.
FrameEdit RegionGainEdit(const SpectralRegion& region, int sampleRate, RegionGains gains);

} // namespace dsp::spectral
