#pragma once
// The statistics engine of one channel: levels, RMS windows, DC, clipping, bit depth, loudness
// and true peak, measured in one read of the samples.

#include <cstdint>
#include <memory>
#include <vector>

#include "zvaudiodsp/StatData.h"

namespace dsp {

/// Set up with the setters, `Initialize`, then `Process` the samples of one channel in order and
/// read the result with `GetData` (as often as wanted). Long ranges may be measured in pieces that
/// run at once: each piece gets `SetRangeOffset`, `Prime` and `SetLookahead`, and the pieces are
/// joined in order with `Merge`; the result equals one engine over the whole range.
class Stats {
public:
    Stats();
    ~Stats();
    Stats(const Stats&) = delete;
    Stats& operator=(const Stats&) = delete;

    // Settings; they take effect at the next Initialize.

    /// True: 0 dB RMS is a full-scale square wave (a full-scale sine reads -3.01 dB). False: the
    /// sine is the reference and reads 0 dB.
    void SetRMSHasSquareWaveAsReference(bool squareReference);
    void SetSampleRate(int sampleRate);
    /// Width of the RMS windows in milliseconds; false (and the width kept) unless above 0.
    bool SetRMSWindowWidth(double milliseconds);
    /// The DC offset (percent, as `StatData::dcOffset`) removed from the RMS figures.
    void SetDC(double dcPercent);
    /// True: the RMS figures remove the range's own measured DC instead of the one given to SetDC,
    /// from the same read.
    void SetAccountForDC(bool account);
    /// The measured bit depth is at most this.
    void SetBitsPerSample(int bits);
    /// Process refuses blocks longer than this (0: no bound).
    void SetMaxBlockSize(int samples);
    /// False: the loudness, the perceived loudness and the true peak are not measured (they stay
    /// kSilenceDb, the true peak's position the peak's): the costliest figures, for a caller that
    /// reads none of them. True by default.
    void SetLoudnessAndTruePeak(bool measure);
    /// Weight of this channel in the loudness of several channels (1.0, 1.41 surround, 0 LFE).
    void SetLoudnessWeight(double weight);
    double GetLoudnessWeight() const;

    /// Starts a measurement from nothing.
    void Initialize();
    /// Adds `count` samples. 0 on success, -1 when not initialized, for a null block or a block
    /// longer than the maximum.
    int Process(const float* samples, int count);
    /// Fills `data` with the measurement so far; the end of the range is taken as followed by
    /// silence (or by the lookahead). Nothing happens for a null pointer.
    void GetData(StatData* data) const;
    /// Releases the working state; Initialize starts again.
    void Deinitialize();

    // Pieces of one range.

    /// Position of the next processed sample within the whole range (before the first Process).
    void SetRangeOffset(int64_t offset);
    int64_t GetRangeOffset() const;
    /// End of what was processed, within the whole range.
    int64_t GetRangeEnd() const;
    /// The samples just before the piece (up to a second is used): they settle the filters and
    /// feed the interpolation but are not measured.
    void Prime(const float* samples, int count);
    /// The samples just after the piece: the true peak of its last samples is read with them.
    void SetLookahead(const float* samples, int count);
    /// Appends `next`, which must start where this one ends and have the same settings; false
    /// (and nothing changed) otherwise. `next` is left as it was.
    bool Merge(const Stats& next);

    /// Integrated (gated) loudness over several channels measured over the same range, each
    /// weighted with its loudness weight; kSilenceDb when no block passes the gates.
    static double GetGatedLoudness(const std::vector<const Stats*>& channels);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp
