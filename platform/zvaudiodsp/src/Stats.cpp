/*
 * Measures one channel as a stream: extremes, clipping, bit depth, magnitude histogram, RMS
 * windows, K-weighted loudness and true peak. Process cuts the input into chunks and adds each to
 * running totals, from which GetData derives the figures. Windows and loudness steps lie on a grid
 * counted from absolute position 0, so neighbouring ranges measured apart can be added up by
 * Merge. The order is settings, Initialize, optionally Prime, then Process, with SetLookahead
 * before GetData or Merge when samples follow the range.
 */
#include "zvaudiodsp/Stats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "KWeighting.h"
#include "MagnitudeHistogram.h"
#include "zvaudiodsp/TruePeak.h"

namespace dsp {

namespace {

// Also the size of the scratch buffer for the filtered squares, so Chunk must not be given more
// samples than this.
constexpr int kChunk = 4096;
constexpr int kLanes = 8;
constexpr double kSineReferenceDb = 3.010299956639812; // a full-scale sine's RMS below a square's

// Written as a negated comparison so that NaN ends up as silence too. An amplitude of 0.5 gives
// about -6.02 dB.
double AmplitudeDb(double linear)
{
    if (!(linear > 0.0))
        return kSilenceDb;
    return std::clamp(20.0 * std::log10(linear), kSilenceDb, -kSilenceDb);
}

// Takes a squared quantity, hence the factor 10: 0.25, the square of 0.5, gives the same -6.02 dB
// as AmplitudeDb(0.5).
double PowerDb(double meanSquare)
{
    if (!(meanSquare > 0.0))
        return kSilenceDb;
    return std::clamp(10.0 * std::log10(meanSquare), kSilenceDb, -kSilenceDb);
}

// Raw sums rather than a finished RMS, so that two parts of a window can be added and the DC
// offset taken out afterwards.
struct Window {
    double sum = 0.0;
    double sumSquares = 0.0;
    int64_t count = 0;
};

struct Step {
    double energy = 0.0; // sum of the squared K-weighted samples
    int64_t count = 0;
};

// Sum and sum of squares of a short run, in lanes the compiler keeps in vector registers.
void SumRun(const float* x, int n, double& sum, double& squares)
{
    // The lanes add in float, which loses precision as the sums grow; callers therefore pass runs
    // of at most kSumRun and gather the results in double.
    float s[kLanes] = {}, q[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int l = 0; l < kLanes; ++l) {
            s[l] += x[i + l];
            q[l] += x[i + l] * x[i + l];
        }
    double ts = 0.0, tq = 0.0;
    for (int l = 0; l < kLanes; ++l) {
        ts += s[l];
        tq += q[l];
    }
    for (; i < n; ++i) {
        ts += x[i];
        tq += double(x[i]) * x[i];
    }
    sum += ts;
    squares += tq;
}

// Runs of at most this many samples are summed in float before they reach the double totals.
constexpr int kSumRun = 1024;

} // namespace

struct Stats::Impl {
    // settings
    bool squareReference = false;
    int sampleRate = 48000;
    double windowMs = 50.0;
    // Percent of full scale, subtracted in the RMS figures unless accountForDC puts the measured
    // mean in its place.
    double dcPercent = 0.0;
    bool accountForDC = false;
    int bitsPerSample = 32;
    // Zero means no limit.
    int maxBlockSize = 0;
    double loudnessWeight = 1.0;
    int64_t rangeOffset = 0;
    bool loudnessAndTruePeak = true;

    // transient: the measurement
    bool initialized = false;
    int64_t windowLength = 1;
    int64_t stepLength = 1;
    // The measured range is [begin, end) in absolute positions; end is also the position of the
    // next sample expected.
    int64_t begin = 0;
    int64_t end = 0;
    float minValue = 0.0f, maxValue = 0.0f;
    int64_t minPosition = 0, maxPosition = 0;
    int64_t clipped = 0;
    std::vector<int64_t> clippedPositions;
    uint32_t bitPattern = 0;
    bool bitsInexact = false;
    std::vector<uint64_t> histogram;
    // windows[i] covers the grid cell starting at (firstWindow + i) * windowLength; steps follows
    // the same scheme with firstStep and stepLength.
    int64_t firstWindow = 0;
    std::vector<Window> windows;
    int64_t firstStep = 0;
    std::vector<Step> steps;
    loudness::KWeightingFilter kWeighting;
    truepeak::Interpolator truePeak;
    float closedTruePeak = 0.0f;       // of pieces merged in before the current one
    int64_t closedTruePeakPosition = -1;
    // Samples that follow the range. They help to finish the true peak and enter no other figure.
    std::vector<float> lookahead;
    std::vector<double> squares;

    void Reset()
    {
        // A width longer than any range is one window over all of it (and no overflow).
        const double samples = windowMs * double(sampleRate) / 1000.0;
        // 50 ms at 48000 Hz make 2400 samples.
        windowLength = samples >= 0x1p62 ? int64_t(1) << 62 : std::max<int64_t>(1, std::llround(samples));
        stepLength = std::max<int64_t>(1, loudness::StepLength(sampleRate));
        begin = end = rangeOffset;
        // Opposite infinities, so that the first finite sample replaces both.
        minValue = std::numeric_limits<float>::infinity();
        maxValue = -std::numeric_limits<float>::infinity();
        minPosition = maxPosition = rangeOffset;
        clipped = 0;
        clippedPositions.clear();
        bitPattern = 0;
        bitsInexact = false;
        histogram.assign(histogram::kBins, 0);
        // The grid does not start at the range: with windows of 2400, an offset of 5000 falls into
        // window 2, which began at 4800.
        firstWindow = rangeOffset / windowLength;
        windows.clear();
        firstStep = rangeOffset / stepLength;
        steps.clear();
        kWeighting = loudness::KWeightingFilter{};
        kWeighting.c = loudness::DesignKWeighting(sampleRate);
        truePeak.Reset(rangeOffset);
        closedTruePeak = 0.0f;
        closedTruePeakPosition = -1;
        lookahead.clear();
        squares.resize(kChunk);
    }

    // Totals may be added only if they were gathered and will be read in the same way. The range
    // offset is left out because pieces to be merged differ in it.
    bool SameSettings(const Impl& o) const
    {
        return squareReference == o.squareReference && sampleRate == o.sampleRate &&
               windowLength == o.windowLength && stepLength == o.stepLength && dcPercent == o.dcPercent &&
               accountForDC == o.accountForDC && bitsPerSample == o.bitsPerSample &&
               loudnessAndTruePeak == o.loudnessAndTruePeak;
    }

    void MinMax(const float* x, int n, int64_t position)
    {
        float lo[kLanes], hi[kLanes];
        for (int l = 0; l < kLanes; ++l)
            lo[l] = hi[l] = x[0];
        int i = 0;
        for (; i + kLanes <= n; i += kLanes)
            for (int l = 0; l < kLanes; ++l) {
                lo[l] = x[i + l] < lo[l] ? x[i + l] : lo[l];
                hi[l] = x[i + l] > hi[l] ? x[i + l] : hi[l];
            }
        float mn = lo[0], mx = hi[0];
        for (int l = 1; l < kLanes; ++l) {
            mn = lo[l] < mn ? lo[l] : mn;
            mx = hi[l] > mx ? hi[l] : mx;
        }
        for (; i < n; ++i) {
            mn = x[i] < mn ? x[i] : mn;
            mx = x[i] > mx ? x[i] : mx;
        }
        // The position is looked up only when the chunk beats the extreme so far. The strict
        // comparison and the search from the front keep the earliest position among equal values.
        if (mn < minValue)
            for (int j = 0; j < n; ++j)
                if (x[j] == mn) {
                    minValue = mn;
                    minPosition = position + j;
                    break;
                }
        if (mx > maxValue)
            for (int j = 0; j < n; ++j)
                if (x[j] == mx) {
                    maxValue = mx;
                    maxPosition = position + j;
                    break;
                }
    }

    void Windows(const float* x, int n, int64_t position)
    {
        int i = 0;
        // Splits the chunk at window borders. With windows of 2400, a chunk of 4096 from position
        // 0 puts 2400 samples into window 0 and 1696 into window 1, and the next chunk adds the
        // missing 704.
        while (i < n) {
            const int64_t p = position + i;
            const int64_t w = p / windowLength;
            const int64_t windowEnd = (w + 1) * windowLength;
            const int run = int(std::min<int64_t>(n - i, windowEnd - p));
            const size_t index = size_t(w - firstWindow);
            if (windows.size() <= index)
                windows.resize(index + 1);
            Window& target = windows[index];
            for (int r = 0; r < run; r += kSumRun)
                SumRun(x + i + r, std::min(kSumRun, run - r), target.sum, target.sumSquares);
            target.count += run;
            i += run;
        }
    }

    void Clipping(const float* x, int n, int64_t position)
    {
        // Counts first without touching the list, since most of the work ends there when nothing
        // clips. The second walk stores positions only up to the cap, while the count goes on.
        int lanes[kLanes] = {};
        int i = 0;
        for (; i + kLanes <= n; i += kLanes)
            for (int l = 0; l < kLanes; ++l)
                lanes[l] += std::abs(x[i + l]) >= kClipLevel ? 1 : 0;
        int count = 0;
        for (int l = 0; l < kLanes; ++l)
            count += lanes[l];
        for (; i < n; ++i)
            count += std::abs(x[i]) >= kClipLevel ? 1 : 0;
        if (count == 0)
            return;
        clipped += count;
        for (int j = 0; j < n && clippedPositions.size() < kMaxClippedPositions; ++j)
            if (std::abs(x[j]) >= kClipLevel)
                clippedPositions.push_back(position + j);
    }

    // The lowest bit any sample sets, with the samples scaled so that full scale is bit 31. Once a
    // sample is finer than that, the depth is the set one whatever follows.
    void BitDepth(const float* x, int n)
    {
        if (bitsInexact)
            return;
        // A sample of 0.5 becomes 2^30: its lowest set bit is 30, which GetData turns into a depth
        // of 32 - 30 = 2 bits.
        constexpr float kScale = 2147483648.0f;
        constexpr float kHigh = 2147483520.0f; // the largest float below 2^31
        uint32_t bits[kLanes] = {};
        int exact[kLanes];
        for (int l = 0; l < kLanes; ++l)
            exact[l] = 1;
        int i = 0;
        for (; i + kLanes <= n; i += kLanes)
            for (int l = 0; l < kLanes; ++l) {
                const float y = x[i + l] * kScale;
                // Converting a float outside the int32 range is undefined, so the value is clamped
                // first. A clamped value differs from y and clears the exact flag, as a fraction
                // or NaN does.
                const float c = y > -kScale ? (y < kHigh ? y : kHigh) : -kScale;
                const int32_t v = int32_t(c);
                bits[l] |= uint32_t(v);
                exact[l] &= float(v) == y ? 1 : 0;
            }
        uint32_t all = 0;
        int allExact = 1;
        for (int l = 0; l < kLanes; ++l) {
            all |= bits[l];
            allExact &= exact[l];
        }
        // The fast pass cannot tell which of these cases it met, so its bits are dropped and the
        // whole run is done again from the first sample.
        if (!allExact)
            i = 0, all = 0; // something at or beyond full scale, or finer than 32 bits: go slowly
        for (; i < n; ++i) {
            const double y = double(x[i]) * 2147483648.0;
            // The magnitude limit keeps the conversion to int64_t in range. Infinities and NaN
            // match neither branch and leave the depth alone.
            if (std::isfinite(y) && std::floor(y) == y && std::abs(y) < 4.0e18)
                all |= uint32_t(uint64_t(int64_t(y)));
            else if (std::isfinite(y)) {
                bitsInexact = true;
                return;
            }
        }
        bitPattern |= all;
    }

    void Loudness(const float* x, int n, int64_t position)
    {
        // The filter keeps its state from chunk to chunk, so samples must arrive in order and
        // without gaps. It fills squares with the squared weighted samples.
        kWeighting.Run(x, n, squares.data());
        int i = 0;
        while (i < n) {
            const int64_t p = position + i;
            const int64_t s = p / stepLength;
            // Runs end at step borders, just as in Windows, so a step may collect its energy over
            // several chunks.
            const int run = int(std::min<int64_t>(n - i, (s + 1) * stepLength - p));
            const size_t index = size_t(s - firstStep);
            if (steps.size() <= index)
                steps.resize(index + 1);
            const double* q = squares.data() + i;
            double lanes[4] = {0.0, 0.0, 0.0, 0.0};
            int r = 0;
            for (; r + 4 <= run; r += 4)
                for (int l = 0; l < 4; ++l)
                    lanes[l] += q[r + l];
            double e = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
            for (; r < run; ++r)
                e += q[r];
            steps[index].energy += e;
            steps[index].count += run;
            i += run;
        }
    }

    // Every measurement takes end as the position of x[0], so end moves on only after all of them
    // have run.
    void Chunk(const float* x, int n)
    {
        MinMax(x, n, end);
        Windows(x, n, end);
        Clipping(x, n, end);
        BitDepth(x, n);
        histogram::Add(x, n, histogram.data());
        if (loudnessAndTruePeak) {
            Loudness(x, n, end);
            truePeak.Feed(x, n, true);
        }
        end += n;
    }

    // Expands the sum of (x - dc)^2, so no second pass over the samples is needed. Two samples of
    // 0.5 with dc 0.5 give (0.5 - 1.0 + 0.5) / 2 = 0. Rounding can push the result just below
    // zero, hence the max.
    double MeanSquareOf(const Window& w, double dc) const
    {
        if (w.count <= 0)
            return 0.0;
        const double n = double(w.count);
        return std::max(0.0, (w.sumSquares - 2.0 * dc * w.sum + n * dc * dc) / n);
    }

    // Gated loudness over blocks of four steps, each block starting one step after the last. All
    // channels must have as many steps as the first, since its count bounds the index into each of
    // them.
    static double Gated(const std::vector<const Impl*>& channels, const std::vector<double>& weights)
    {
        const Impl& first = *channels.front();
        const size_t stepCount = first.steps.size();
        const double blockLength = 4.0 * double(first.stepLength);
        std::vector<double> blocks;
        // Six steps give three blocks, starting at steps 0, 1 and 2; fewer than four give none,
        // and the result is silence.
        for (size_t s = 0; s + 4 <= stepCount; ++s) {
            double energy = 0.0;
            bool complete = true;
            for (size_t c = 0; c < channels.size() && complete; ++c) {
                double e = 0.0;
                for (size_t k = s; k < s + 4; ++k) {
                    const Step& step = channels[c]->steps[k];
                    // A step cut short by the start or end of the range rules out every block that
                    // contains it.
                    complete = complete && step.count == first.stepLength;
                    e += step.energy;
                }
                energy += weights[c] * e / blockLength;
            }
            if (complete)
                blocks.push_back(energy);
        }
        // The mean square that corresponds to -70 LUFS, about 1.17e-7, so blocks can be compared
        // without a logarithm for each.
        const double absoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
        double sum = 0.0;
        size_t count = 0;
        for (double b : blocks)
            if (b >= absoluteGate) {
                sum += b;
                ++count;
            }
        if (count == 0)
            return kSilenceDb;
        // A tenth of the mean energy is 10 dB below it. The mean covers only blocks that passed
        // the absolute gate.
        const double relativeGate = sum / double(count) * 0.1;
        double gatedSum = 0.0;
        size_t gatedCount = 0;
        for (double b : blocks)
            if (b >= absoluteGate && b >= relativeGate) {
                gatedSum += b;
                ++gatedCount;
            }
        return gatedCount == 0 ? kSilenceDb : loudness::LoudnessOf(gatedSum / double(gatedCount));
    }
};

Stats::Stats() : impl_(std::make_unique<Impl>()) {}
Stats::~Stats() = default;

void Stats::SetRMSHasSquareWaveAsReference(bool squareReference) { impl_->squareReference = squareReference; }
// A rate of zero or less is ignored and the previous one stays.
void Stats::SetSampleRate(int sampleRate)
{
    if (sampleRate > 0)
        impl_->sampleRate = sampleRate;
}
// Only stores the width. Reset turns it into samples, so a change counts from the next Initialize.
bool Stats::SetRMSWindowWidth(double milliseconds)
{
    if (!(milliseconds > 0.0) || !std::isfinite(milliseconds))
        return false;
    impl_->windowMs = milliseconds;
    return true;
}
void Stats::SetLoudnessAndTruePeak(bool measure) { impl_->loudnessAndTruePeak = measure; }
void Stats::SetDC(double dcPercent) { impl_->dcPercent = std::isfinite(dcPercent) ? dcPercent : 0.0; }
void Stats::SetAccountForDC(bool account) { impl_->accountForDC = account; }
void Stats::SetBitsPerSample(int bits) { impl_->bitsPerSample = std::clamp(bits, 1, 32); }
void Stats::SetMaxBlockSize(int samples) { impl_->maxBlockSize = std::max(0, samples); }
void Stats::SetLoudnessWeight(double weight) { impl_->loudnessWeight = std::max(0.0, weight); }
double Stats::GetLoudnessWeight() const { return impl_->loudnessWeight; }

void Stats::Initialize()
{
    impl_->Reset();
    impl_->initialized = true;
}

// Takes the next block of the stream, of any length the limit allows. Returns -1 with nothing
// measured if the call is refused; a count of zero with a valid pointer succeeds.
int Stats::Process(const float* samples, int count)
{
    Impl& d = *impl_;
    if (!d.initialized || !samples || count < 0 || (d.maxBlockSize > 0 && count > d.maxBlockSize))
        return -1;
    for (int done = 0; done < count; done += kChunk)
        d.Chunk(samples + done, std::min(kChunk, count - done));
    return 0;
}

// Leaves the measurement as it is, so it can be called in mid-stream and Process can go on
// afterwards.
void Stats::GetData(StatData* data) const
{
    if (!data)
        return;
    const Impl& d = *impl_;
    StatData r;
    // Without Initialize, or with no samples yet, the caller gets a default StatData with a count
    // of zero.
    const int64_t n = d.initialized ? d.end - d.begin : 0;
    r.sampleCount = n;
    if (n <= 0) {
        *data = r;
        return;
    }
    r.minSampleValue = d.minValue;
    r.maxSampleValue = d.maxValue;
    r.minSampleValuePosition = d.minPosition;
    r.maxSampleValuePosition = d.maxPosition;
    const double low = -double(d.minValue), high = double(d.maxValue);
    // The peak is the extreme of larger magnitude: a minimum of -0.8 and a maximum of 0.5 give 0.8
    // at the minimum's position. On a tie the earlier one wins.
    if (high > low || (high == low && d.maxPosition < d.minPosition)) {
        r.peakAmplitude = AmplitudeDb(high);
        r.peakAmplitudePosition = d.maxPosition;
    } else {
        r.peakAmplitude = AmplitudeDb(low);
        r.peakAmplitudePosition = d.minPosition;
    }
    const double peakLinear = std::max(low, high);
    // Capped to fit the 32-bit field instead of wrapping round.
    r.possiblyClippedSamples = int32_t(std::min<int64_t>(d.clipped, std::numeric_limits<int32_t>::max()));
    r.possiblyClippedSamplesPositions = d.clippedPositions;

    Window total;
    for (const Window& w : d.windows) {
        total.sum += w.sum;
        total.sumSquares += w.sumSquares;
        total.count += w.count;
    }
    const double mean = total.sum / double(n);
    r.dcOffset = std::isfinite(mean) ? mean * 100.0 : 0.0;
    const double dc = d.accountForDC ? (std::isfinite(mean) ? mean : 0.0) : d.dcPercent / 100.0;
    // Against a sine, a full-scale sine with mean square 0.5 reads -3.01 + 3.01 = 0 dB. Silence
    // stays at the floor and is not shifted.
    const double reference = d.squareReference ? 0.0 : kSineReferenceDb;
    auto rmsDb = [&](double meanSquare) {
        const double db = PowerDb(meanSquare);
        return db <= kSilenceDb ? kSilenceDb : db + reference;
    };
    // Whole windows only, unless the range is shorter than one.
    bool anyWhole = false;
    for (const Window& w : d.windows)
        anyWhole = anyWhole || w.count == d.windowLength;
    double lowest = std::numeric_limits<double>::infinity(), highest = -1.0, linearSum = 0.0;
    double lowestAboveSilence = std::numeric_limits<double>::infinity();
    size_t counted = 0;
    for (size_t i = 0; i < d.windows.size(); ++i) {
        const Window& w = d.windows[i];
        // With 50 ms windows, a 120 ms range from position 0 counts two windows here; the last 20
        // ms enter only the total RMS.
        if (w.count == 0 || (anyWhole && w.count != d.windowLength))
            continue;
        const double ms = d.MeanSquareOf(w, dc);
        // The first window of the grid may begin before the range does.
        const int64_t start = std::max(d.begin, (d.firstWindow + int64_t(i)) * d.windowLength);
        if (ms < lowest) {
            lowest = ms;
            r.minRMSAmplitudePosition = start;
        }
        if (ms > highest) {
            highest = ms;
            r.maxRMSAmplitudePosition = start;
        }
        // dynamicRangeUsed starts from the quietest window above silence, so one silent window
        // does not stretch it down to the floor.
        if (rmsDb(ms) > kSilenceDb)
            lowestAboveSilence = std::min(lowestAboveSilence, ms);
        linearSum += std::sqrt(ms);
        ++counted;
    }
    if (counted > 0) {
        r.minRMSAmplitude = rmsDb(lowest);
        r.maxRMSAmplitude = rmsDb(highest);
        r.dynamicRange = r.maxRMSAmplitude - r.minRMSAmplitude;
        if (std::isfinite(lowestAboveSilence))
            r.dynamicRangeUsed = r.maxRMSAmplitude - rmsDb(lowestAboveSilence);
        // The mean is taken over RMS values, not over their squares, so it is squared again for
        // rmsDb, which expects a mean square.
        const double average = linearSum / double(counted);
        r.averageRMSAmplitude = rmsDb(average * average);
    }
    r.totalRMSAmplitude = rmsDb(d.MeanSquareOf(total, dc));

    // Samples finer than 32 bits report the set depth. Otherwise the lowest bit used decides: bit
    // 16 gives 32 - 16 = 16, and a pattern of zero, as in digital silence, gives 0.
    if (d.bitsInexact)
        r.measuredBitDepth = d.bitsPerSample;
    else if (d.bitPattern == 0)
        r.measuredBitDepth = 0;
    else
        r.measuredBitDepth = std::min(d.bitsPerSample, 32 - std::countr_zero(d.bitPattern));

    r.magnitudeHistogram = d.histogram;
    if (!d.loudnessAndTruePeak) {
        // Without a true peak measurement, its position falls back to that of the sample peak.
        r.truePeakPosition = r.peakAmplitudePosition;
        *data = std::move(r);
        return;
    }

    double energy = 0.0;
    for (const Step& s : d.steps)
        energy += s.energy;
    r.loudness = loudness::LoudnessOf(energy / double(n));
    // The loudness of this channel alone, so weight 1 is used whatever SetLoudnessWeight was
    // given.
    r.perceivedLoudness = Impl::Gated({&d}, {1.0});

    float pending = 0.0f;
    int64_t pendingPosition = -1;
    d.truePeak.Finish(d.lookahead.data(), int(d.lookahead.size()), pending, pendingPosition);
    // Starts from the sample peak, so the true peak is never reported below it. Ranges closed by
    // Merge and the one still open can then only raise it.
    double truePeak = peakLinear;
    r.truePeakPosition = r.peakAmplitudePosition;
    if (d.closedTruePeak > truePeak) {
        truePeak = d.closedTruePeak;
        r.truePeakPosition = d.closedTruePeakPosition;
    }
    if (pending > truePeak) {
        truePeak = pending;
        r.truePeakPosition = pendingPosition;
    }
    r.truePeakPosition = std::clamp(r.truePeakPosition, d.begin, d.end - 1);
    r.ituTruePeak = float(AmplitudeDb(truePeak));
    *data = std::move(r);
}

// Frees the buffers but keeps the settings. Process returns -1 and GetData reports no samples
// until Initialize is called again.
void Stats::Deinitialize()
{
    Impl& d = *impl_;
    d.initialized = false;
    d.clippedPositions = {};
    d.histogram = {};
    d.windows = {};
    d.steps = {};
    d.squares = {};
    d.lookahead = {};
}

void Stats::SetRangeOffset(int64_t offset)
{
    Impl& d = *impl_;
    if (offset < 0)
        return;
    d.rangeOffset = offset;
    // Once samples are measured, a new offset waits for the next Initialize. Before that it resets
    // at once, which also drops priming and lookahead, so call this ahead of both.
    if (d.initialized && d.end == d.begin)
        d.Reset();
}

// The start of the range being measured, which can differ from an offset that was stored later.
int64_t Stats::GetRangeOffset() const { return impl_->begin; }
int64_t Stats::GetRangeEnd() const { return impl_->end; }

// Runs the audio just before the range through the loudness filter and the interpolator, so both
// enter it with history. Nothing is added to the totals; it works only between Initialize and the
// first sample.
void Stats::Prime(const float* samples, int count)
{
    Impl& d = *impl_;
    if (!d.initialized || !samples || count <= 0 || d.end != d.begin)
        return;
    // At most one second is used, and it is the last one, because the samples must run right up to
    // begin.
    const int used = std::min(count, d.sampleRate);
    const float* from = samples + (count - used);
    d.kWeighting = loudness::KWeightingFilter{};
    d.kWeighting.c = loudness::DesignKWeighting(d.sampleRate);
    d.truePeak.Reset(d.begin - used);
    d.truePeak.measureFrom = d.begin;
    std::vector<double> scratch(kChunk);
    for (int done = 0; done < used; done += kChunk) {
        const int n = std::min(kChunk, used - done);
        // The filtered squares go to a scratch buffer and are dropped; only the filter's state
        // matters here.
        d.kWeighting.Run(from + done, n, scratch.data());
        d.truePeak.Feed(from + done, n, false);
    }
}

// Replaces any earlier lookahead and keeps at most kHalf samples. A null pointer or a count of
// zero clears it.
void Stats::SetLookahead(const float* samples, int count)
{
    Impl& d = *impl_;
    d.lookahead.clear();
    if (samples && count > 0)
        d.lookahead.assign(samples, samples + std::min(count, truepeak::kHalf));
}

// Appends the measurement of the range that follows directly. A false return for unequal settings,
// a gap or an overlap leaves this object unchanged.
bool Stats::Merge(const Stats& next)
{
    Impl& d = *impl_;
    const Impl& o = *next.impl_;
    if (!d.initialized || !o.initialized || !d.SameSettings(o) || o.begin != d.end)
        return false;
    if (o.end == o.begin)
        return true;
    if (d.end == d.begin) {
        // Nothing measured here yet: take the other's measurement as it is, keeping our start.
        const int64_t keepBegin = d.begin;
        Impl copy = o;
        d = std::move(copy);
        d.begin = keepBegin;
        return true;
    }
    // Strict comparisons keep the earlier position when both ranges share an extreme.
    if (o.minValue < d.minValue) {
        d.minValue = o.minValue;
        d.minPosition = o.minPosition;
    }
    if (o.maxValue > d.maxValue) {
        d.maxValue = o.maxValue;
        d.maxPosition = o.maxPosition;
    }
    d.clipped += o.clipped;
    // Appending after our own entries keeps the list in time order, and the cap then favours the
    // earliest positions.
    for (size_t i = 0; i < o.clippedPositions.size() && d.clippedPositions.size() < kMaxClippedPositions; ++i)
        d.clippedPositions.push_back(o.clippedPositions[i]);
    d.bitPattern |= o.bitPattern;
    d.bitsInexact = d.bitsInexact || o.bitsInexact;
    for (size_t i = 0; i < d.histogram.size(); ++i)
        d.histogram[i] += o.histogram[i];

    // Adds cells of the shared grid, so a window cut by the border becomes whole. With windows of
    // 2400 and a border at 10000, our window 4 holds 400 samples and the other's 2000.
    auto join = [](auto& mine, int64_t myFirst, const auto& theirs, int64_t theirFirst) {
        for (size_t i = 0; i < theirs.size(); ++i) {
            const size_t index = size_t(theirFirst - myFirst) + i;
            if (mine.size() <= index)
                mine.resize(index + 1);
            auto& target = mine[index];
            const auto& source = theirs[i];
            // Tells the two cell types apart at compile time: Window has sumSquares, Step has
            // energy.
            if constexpr (requires { source.sumSquares; }) {
                target.sum += source.sum;
                target.sumSquares += source.sumSquares;
            } else {
                target.energy += source.energy;
            }
            target.count += source.count;
        }
    };
    join(d.windows, d.firstWindow, o.windows, o.firstWindow);
    join(d.steps, d.firstStep, o.steps, o.firstStep);

    float pending = 0.0f;
    int64_t pendingPosition = -1;
    // Our open true peak must be closed with our own lookahead before both are replaced by the
    // other's below.
    d.truePeak.Finish(d.lookahead.data(), int(d.lookahead.size()), pending, pendingPosition);
    if (pending > d.closedTruePeak) {
        d.closedTruePeak = pending;
        d.closedTruePeakPosition = pendingPosition;
    }
    if (o.closedTruePeak > d.closedTruePeak) {
        d.closedTruePeak = o.closedTruePeak;
        d.closedTruePeakPosition = o.closedTruePeakPosition;
    }
    // Interpolator, lookahead and filter now stand at the end of the appended range, so a further
    // Process or Merge carries on from there.
    d.truePeak = o.truePeak;
    d.lookahead = o.lookahead;
    d.kWeighting = o.kWeighting;
    d.end = o.end;
    return true;
}

// Gates the channels together with their weights. An empty list, a null or uninitialized entry, or
// channels whose range or steps do not match give silence; Gated relies on equal step counts.
double Stats::GetGatedLoudness(const std::vector<const Stats*>& channels)
{
    std::vector<const Impl*> impls;
    std::vector<double> weights;
    for (const Stats* s : channels) {
        if (!s || !s->impl_->initialized)
            return kSilenceDb;
        const Impl& d = *s->impl_;
        const Impl& first = impls.empty() ? d : *impls.front();
        if (d.begin != first.begin || d.end != first.end || d.stepLength != first.stepLength ||
            d.steps.size() != first.steps.size())
            return kSilenceDb;
        impls.push_back(&d);
        weights.push_back(d.loudnessWeight);
    }
    if (impls.empty())
        return kSilenceDb;
    return Impl::Gated(impls, weights);
}

} // namespace dsp
