/*
 * Works out how strongly each frequency bin of an STFT frame belongs to a selected region, and
 * scales the bins by that. RegionCells computes the band and each bin's mask row once, so a frame
 * later needs only its centre time. RegionGainEdit wraps one such object in a callback that picks
 * the cheapest route per frame: outside the time range, a plain band, or a mask read bin by bin.
 */
#include "zvaudiodsp/spectral/SpectralRegion.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "zvaudiodsp/spectral/CellRaster.h"

namespace dsp::spectral {

namespace {

constexpr double kLogAxisLowHz = 20.0;

} // namespace

// A negative length becomes an empty range, and an invalid mask counts as none, leaving a plain
// band.
RegionCells::RegionCells(const SpectralRegion& region, int sampleRate, int frameSize)
    : start_(region.start),
      end_(region.start + std::max<int64_t>(region.length, 0)),
      mask_(region.mask && region.mask->IsValid() ? region.mask : nullptr),
      maskOrigin_(region.maskOrigin),
      inverse_(region.inverse)
{
    const int bins = frameSize / 2 + 1;
    inBand_.assign(size_t(bins), 0);
    rowOfBin_.assign(size_t(bins), 0);
    const double nyquist = 0.5 * sampleRate;
    firstBin_ = bins;
    endBin_ = 0;
    for (int k = 0; k < bins; ++k) {
        const double hz = double(k) * sampleRate / frameSize;
        // Both band edges are inclusive. At 48000 Hz with 2048-sample frames bins are 23.4375 Hz
        // apart, so 100 to 200 Hz takes bins 5 to 8: firstBin_ is 5, endBin_ 9.
        if (hz >= region.lowHz && hz <= region.highHz) {
            inBand_[size_t(k)] = 1;
            firstBin_ = std::min(firstBin_, k);
            endBin_ = k + 1;
        }
    }
    // A band between two bins must end as 0, 0; left at bins, 0 the runs on either side of it
    // would overlap and be scaled twice.
    if (firstBin_ >= endBin_)
        firstBin_ = endBin_ = 0;
    if (mask_) {
        const int32_t rows = mask_->GetRowCount();
        const bool logAxis = region.logRows && nyquist > kLogAxisLowHz;
        const double logSpan = logAxis ? std::log(nyquist / kLogAxisLowHz) : 1.0;
        for (int k = 0; k < bins; ++k) {
            const double hz = double(k) * sampleRate / frameSize;
            double position; // 0 at the bottom of the axis, 1 at Nyquist
            if (logAxis)
                position = hz <= kLogAxisLowHz ? 0.0 : std::log(hz / kLogAxisLowHz) / logSpan;
            else
                position = hz / nyquist;
            // The Nyquist bin has position 1, which would give row `rows`, one past the last; the
            // clamp puts it in the top row.
            rowOfBin_[size_t(k)] = std::clamp(int32_t(std::floor(position * rows)), 0, rows - 1);
        }
    }
}

// Fills one weight per bin even when it returns false. Inversion applies only within the time
// range: outside it all weights are 0, inverted or not.
bool RegionCells::Cells(int64_t centre, uint8_t* member) const
{
    const size_t bins = inBand_.size();
    if (!InTime(centre)) {
        std::fill(member, member + bins, uint8_t(0));
        return false;
    }
    bool any = false;
    if (!mask_) {
        for (size_t k = 0; k < bins; ++k) {
            member[k] = (inBand_[k] != 0) != inverse_ ? CellRaster::kFull : uint8_t(0);
            any = any || member[k];
        }
        return any;
    }
    const int64_t column = mask_->ColumnAt(centre - maskOrigin_);
    for (size_t k = 0; k < bins; ++k) {
        const uint8_t weight = inBand_[k] && column >= 0 ? mask_->GetWeight(column, rowOfBin_[k]) : uint8_t(0);
        member[k] = inverse_ ? uint8_t(CellRaster::kFull - weight) : weight;
        any = any || member[k];
    }
    return any;
}

RegionGains SpectralEditGains(bool invert)
{
    return invert ? RegionGains{0.0f, 1.0f} : RegionGains{1.0f, 0.0f};
}

namespace {

// Covers [from, to). Zero is filled in rather than multiplied, since infinity or NaN times zero
// stays NaN.
void Scale(std::complex<float>* bins, int from, int to, float gain)
{
    if (gain == 1.0f)
        return;
    if (gain == 0.0f) {
        std::fill(bins + from, bins + to, std::complex<float>(0.0f, 0.0f));
        return;
    }
    for (int k = from; k < to; ++k)
        bins[k] *= gain;
}

} // namespace

FrameEdit RegionGainEdit(const SpectralRegion& region, int sampleRate, RegionGains gains)
{
    const int size = StftFrameSize(sampleRate);
    if (size == 0 || (gains.inside == 1.0f && gains.outside == 1.0f))
        return {};
    // Copies of the callback share these tables, which stay constant, so concurrent workers can
    // read them.
    auto cells = std::make_shared<const RegionCells>(region, sampleRate, size);
    return [cells, gains](Frame& frame) {
        const int bins = frame.BinCount();
        if (bins != cells->BinCount())
            throw std::invalid_argument("RegionGainEdit: the frames are not of the region's sample rate");
        if (!cells->InTime(frame.Centre())) {
            // No cell of the region: all of the frame is "the other cells".
            if (gains.outside != 1.0f)
                Scale(frame.Bins(), 0, bins, gains.outside);
            return;
        }
        if (cells->IsBand()) {
            // The region's bins are one run; the other bins lie on either side of it.
            const float in = cells->IsInverse() ? gains.outside : gains.inside;
            const float out = cells->IsInverse() ? gains.inside : gains.outside;
            const int first = cells->FirstBandBin(), end = cells->EndBandBin();
            if ((in == 1.0f || first == end) && out == 1.0f)
                return;
            std::complex<float>* b = frame.Bins();
            Scale(b, 0, first, out);
            Scale(b, first, end, in);
            Scale(b, end, bins, out);
            return;
        }
        auto* member = reinterpret_cast<uint8_t*>(frame.Scratch());
        cells->Cells(frame.Centre(), member);
        std::complex<float>* b = frame.Bins();
        // A cell's weight is its share of the region's gain.
        const float step = (gains.inside - gains.outside) / 255.0f;
        // The end weights take their gains exactly, free of rounding. With inside 0 and outside 1,
        // weight 51 gives 1 - 51/255 = 0.8.
        for (int k = 0; k < bins; ++k)
            b[k] *= member[k] == 0 ? gains.outside
                                   : (member[k] == CellRaster::kFull ? gains.inside : gains.outside + step * float(member[k]));
    };
}

} // namespace dsp::spectral
