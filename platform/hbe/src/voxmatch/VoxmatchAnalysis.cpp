/*
 * Compares the timing of two recordings. ComputeFeatures cuts each into overlapping frames of log
 * band energies, AlignBanded finds the cheapest pairing of the two frame series by dynamic time
 * warping within a diagonal band, and MakeTimeMap thins that path into sample positions. Failed or
 * cancelled steps return an empty series or path, and an empty path still yields a straight
 * two-point map.
 */
#include "hbe/VoxmatchAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "hbe/BasicIAudioInterface.h"
#include "zvaudiodsp/Fft.h"

namespace hbe::voxmatch {

namespace {

constexpr int64_t kReadBlock = 16384;
constexpr double kMinHz = 50.0;
constexpr double kMaxHz = 8000.0;
// Frames of 10 ms between the points of a time map.
constexpr int64_t kMapStride = 10;

double HzToMel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double MelToHz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

// Gives the smallest power of two that holds the frame: 1200 samples take a transform of 2048.
int FftSizeFor(int64_t frame)
{
    int size = 2;
    while (size < frame)
        size *= 2;
    return size;
}

/// Triangular band weights over the FFT's bins, one row per band (bins x bands, dense).
std::vector<float> BandWeights(int sampleRate, int fftSize)
{
    const int bins = fftSize / 2 + 1;
    const double top = std::min(kMaxHz, 0.5 * sampleRate);
    // Halving top keeps the lower edge below the upper one at very low rates: at 100 Hz top is 50,
    // so the bands start at 25 rather than 50.
    const double low = HzToMel(std::min(kMinHz, top * 0.5));
    const double high = HzToMel(top);
    // Band b rises from edge b to a peak at edge b + 1 and falls to edge b + 2, so neighbours
    // overlap and two extra edges are needed. Edges are evenly spaced in mel, which makes the
    // bands wider in Hz as they go up.
    std::vector<double> edges(kBandCount + 2);
    for (int e = 0; e < kBandCount + 2; ++e)
        edges[size_t(e)] = MelToHz(low + (high - low) * e / (kBandCount + 1));
    std::vector<float> weights(size_t(bins) * kBandCount, 0.0f);
    const double binHz = double(sampleRate) / fftSize;
    for (int b = 0; b < kBandCount; ++b) {
        const double left = edges[size_t(b)], centre = edges[size_t(b) + 1], right = edges[size_t(b) + 2];
        for (int k = 0; k < bins; ++k) {
            const double hz = k * binHz;
            double w = 0.0;
            if (hz > left && hz <= centre)
                w = (hz - left) / (centre - left);
            else if (hz > centre && hz < right)
                w = (right - hz) / (right - centre);
            // The weights of one bin lie side by side, which is the layout MakeFrame walks.
            weights[size_t(k) * kBandCount + size_t(b)] = float(w);
        }
    }
    return weights;
}

/// Cuts a mono stream into frames and turns each into its band energies.
class FeatureMaker {
public:
    // Fields are initialised in the order of their declaration, and fft_ needs frame_ while
    // weights_ needs fft_, so that order must stay.
    FeatureMaker(int sampleRate, int64_t length)
        : frame_(FrameLength(sampleRate)), hop_(HopLength(sampleRate)), fft_(FftSizeFor(frame_)),
          weights_(BandWeights(sampleRate, fft_.Size())), window_(size_t(frame_))
    {
        for (int64_t i = 0; i < frame_; ++i)
            window_[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(frame_)));
        // Rounds up so that the tail gets a frame: 1000 samples with a hop of 480 give 3 frames,
        // at 0, 480 and 960.
        series_.frames = length > 0 ? (length + hop_ - 1) / hop_ : 0;
        series_.values.reserve(size_t(series_.frames) * kBandCount);
    }

    /// Takes the next samples; with `last`, the stream ends after them.
    void Add(const float* mono, int64_t count, bool last)
    {
        pending_.insert(pending_.end(), mono, mono + count);
        // Each finished frame has stored kBandCount values, so their number tells which frame
        // comes next.
        const int64_t made = int64_t(series_.values.size()) / kBandCount;
        int64_t next = made;
        // Frame k needs samples [k * hop, k * hop + frame); the stream's end is padded with silence.
        while (next < series_.frames && (last || next * hop_ + frame_ <= pendingStart_ + int64_t(pending_.size()))) {
            MakeFrame(next * hop_);
            ++next;
        }
        // Samples before the next frame's start are no longer needed. At 48 kHz (frame 1200, hop
        // 480) a first block of 16384 completes frames 0 to 31, so 15360 samples go and 1024 stay.
        const int64_t keepFrom = next * hop_;
        if (keepFrom > pendingStart_) {
            // At the stream's end the next frame may start past the last sample, so the drop is
            // limited to what is held.
            const int64_t drop = std::min<int64_t>(keepFrom - pendingStart_, int64_t(pending_.size()));
            pending_.erase(pending_.begin(), pending_.begin() + drop);
            pendingStart_ += drop;
        }
    }

    // Moves the series out, so it can be called only once, after the Add that had `last` set: the
    // loops index values for every planned frame, and those exist only then.
    FeatureSeries Finish()
    {
        // Zero-mean bands: a level or microphone difference between the takes is not a mismatch.
        for (int b = 0; b < kBandCount; ++b) {
            // A gain is a constant offset in the log domain: doubling the amplitude multiplies
            // power by 4 and adds about 1.39 to each frame, which subtracting the mean takes out
            // again.
            double sum = 0.0;
            for (int64_t k = 0; k < series_.frames; ++k)
                sum += series_.values[size_t(k * kBandCount + b)];
            const float mean = series_.frames > 0 ? float(sum / double(series_.frames)) : 0.0f;
            for (int64_t k = 0; k < series_.frames; ++k)
                series_.values[size_t(k * kBandCount + b)] -= mean;
        }
        return std::move(series_);
    }

private:
    void MakeFrame(int64_t at)
    {
        float* time = fft_.Time();
        // The frame is usually shorter than the transform, and the inputs beyond it must be zero:
        // 1200 samples in 2048 leave 848.
        std::fill(time, time + fft_.Size(), 0.0f);
        for (int64_t i = 0; i < frame_; ++i) {
            // Translates a stream position into an index into pending_, whose front has moved on
            // as samples were dropped.
            const int64_t p = at + i - pendingStart_;
            time[i] = p >= 0 && p < int64_t(pending_.size()) ? pending_[size_t(p)] * window_[size_t(i)] : 0.0f;
        }
        fft_.Forward();
        float bands[kBandCount] = {};
        const std::complex<float>* spectrum = fft_.Spectrum();
        for (int k = 0; k < fft_.Bins(); ++k) {
            // std::norm is the squared magnitude, hence a power.
            const float power = std::norm(spectrum[k]);
            const float* w = &weights_[size_t(k) * kBandCount];
            for (int b = 0; b < kBandCount; ++b)
                bands[b] += w[b] * power;
        }
        // The small offset keeps the logarithm finite for silence, at about -23.
        for (float band : bands)
            series_.values.push_back(std::log(band + 1e-10f));
    }

    int64_t frame_;
    int64_t hop_;
    dsp::fft::RealFft fft_;
    std::vector<float> weights_;
    std::vector<float> window_;
    std::vector<float> pending_;
    // Stream position of pending_[0]; it must advance by exactly the number of samples erased.
    int64_t pendingStart_ = 0;
    FeatureSeries series_;
};

// What a step that holds one series costs beyond its frames' distance: between frames that
// differ a little (a held tone), the path keeps to the diagonal instead of holding one series and
// catching up later.
constexpr double kStepPenalty = 1.0;

// Path steps, two bits per cell.
enum Step : uint8_t { kStepDiagonal = 0, kStepReference = 1, kStepTarget = 2, kStepNone = 3 };

} // namespace

int64_t FrameLength(int sampleRate) { return std::max<int64_t>(16, std::llround(0.025 * sampleRate)); }
// The lower limit also keeps the hop from being 0, which matters because frame counts are divided
// by it.
int64_t HopLength(int sampleRate) { return std::max<int64_t>(4, std::llround(0.010 * sampleRate)); }

// Gives an empty series when cancelled or when a read fails, never a partial one. Cancellation is
// checked before each block and progress reported after it.
FeatureSeries ComputeFeatures(const BasicIAudioInterface& input, int64_t length, int sampleRate,
                              const CancelCheck& cancelled, const ProgressReport& progress)
{
    const int channels = input.GetChannelCount();
    if (sampleRate <= 0 || length <= 0 || channels <= 0)
        return {};
    FeatureMaker maker(sampleRate, length);
    std::vector<float> mono(static_cast<size_t>(kReadBlock)), one(static_cast<size_t>(kReadBlock));
    const int64_t start = input.GetStart();
    for (int64_t done = 0; done < length;) {
        if (cancelled && cancelled())
            return {};
        const int64_t count = std::min(kReadBlock, length - done);
        std::fill(mono.begin(), mono.begin() + count, 0.0f);
        for (int c = 0; c < channels; ++c) {
            if (!input.ReadChannel(c, start + done, count, one.data()))
                return {};
            for (int64_t i = 0; i < count; ++i)
                mono[size_t(i)] += one[size_t(i)] / float(channels);
        }
        done += count;
        // Only the block that reaches length is marked as last, which makes the maker pad and emit
        // the remaining frames.
        maker.Add(mono.data(), count, done == length);
        if (progress)
            progress(double(done) / double(length));
    }
    return maker.Finish();
}

FeatureSeries ComputeFeatures(const float* mono, int64_t length, int sampleRate)
{
    if (!mono || sampleRate <= 0 || length <= 0)
        return {};
    FeatureMaker maker(sampleRate, length);
    maker.Add(mono, length, true);
    return maker.Finish();
}

// Euclidean distance; both pointers must reach kBandCount values.
float FrameDistance(const float* a, const float* b)
{
    float sum = 0.0f;
    for (int i = 0; i < kBandCount; ++i) {
        const float d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

int64_t BandHalfWidth(int64_t n, int64_t m, int bandPercent)
{
    const int percent = bandPercent > 0 ? std::min(bandPercent, 100) : kDefaultBandPercent;
    const int64_t longer = std::max(n, m), shorter = std::max<int64_t>(1, std::min(n, m));
    // The percentage is the band's full width relative to the longer series: 1000 and 800 frames
    // at 10 percent give (100 + 1) / 2 = 50 on each side.
    const int64_t half = (longer * percent / 100 + 1) / 2;
    // A row's cells must reach the next row's, however steep the diagonal.
    const int64_t least = (longer + shorter - 1) / shorter + 2;
    // For 10 rows against 1000 frames at 10 percent, the 50 is raised to 102, since the diagonal
    // moves 111 frames per row and bands of 50 would not touch.
    return std::max(half, least);
}

std::vector<PathPoint> AlignBanded(const FeatureSeries& reference, const FeatureSeries& target, int bandPercent,
                                   const CancelCheck& cancelled, int64_t* peakBytes)
{
    const int64_t n = reference.frames, m = target.frames;
    if (n <= 0 || m <= 0)
        return {};
    const int64_t half = BandHalfWidth(n, m, bandPercent);
    const int64_t width = 2 * half + 1;
    // Row i holds the target frames [lo(i), lo(i) + width) around the diagonal, clipped.
    auto centre = [&](int64_t i) { return n > 1 ? (i * (m - 1) + (n - 1) / 2) / (n - 1) : 0; };
    // The centre runs from target frame 0 in the first row to m - 1 in the last, so both ends of
    // the path lie inside the band. With a single row, half is at least m + 2 and covers the whole
    // target.
    auto lo = [&](int64_t i) { return std::max<int64_t>(0, centre(i) - half); };
    auto hi = [&](int64_t i) { return std::min<int64_t>(m - 1, centre(i) + half); };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Costs are needed only for the row before, so two rows suffice; just the steps are kept for
    // all rows.
    std::vector<double> previous(size_t(width), kInf), current(size_t(width), kInf);
    const size_t cellsPerRow = size_t(width);
    // Filling with 0xff sets every two-bit cell to kStepNone, so a cell that was never reached
    // stops the walk back.
    std::vector<uint8_t> steps((size_t(n) * cellsPerRow + 3) / 4, 0xff);
    auto setStep = [&](int64_t i, int64_t offset, Step s) {
        const size_t cell = size_t(i) * cellsPerRow + size_t(offset);
        uint8_t& byte = steps[cell / 4];
        const int shift = int(cell % 4) * 2;
        // Clears the cell's two bits before setting them: cell 5 sits in byte 1 at shift 2.
        byte = uint8_t((byte & ~(3 << shift)) | (int(s) << shift));
    };
    auto getStep = [&](int64_t i, int64_t offset) {
        const size_t cell = size_t(i) * cellsPerRow + size_t(offset);
        return Step((steps[cell / 4] >> (int(cell % 4) * 2)) & 3);
    };
    // Counts the step table and the two cost rows, not the features or the path.
    if (peakBytes)
        *peakBytes = int64_t(steps.size() + 2 * cellsPerRow * sizeof(double));

    for (int64_t i = 0; i < n; ++i) {
        if ((i & 63) == 0 && cancelled && cancelled())
            return {};
        const int64_t rowLo = lo(i), rowHi = hi(i);
        // For the first row, an upper bound of -1 makes the previous range empty.
        const int64_t prevLo = i > 0 ? lo(i - 1) : 0, prevHi = i > 0 ? hi(i - 1) : -1;
        std::fill(current.begin(), current.end(), kInf);
        for (int64_t j = rowLo; j <= rowHi; ++j) {
            const double d = FrameDistance(reference.Frame(i), target.Frame(j));
            double best = kInf;
            Step step = kStepNone;
            // The path must start here, so this cell alone has a cost without a predecessor.
            if (i == 0 && j == 0) {
                best = d;
            } else {
                // Symmetric steps: a diagonal move counts the cell twice, so no path is favoured
                // for being shorter.
                if (i > 0 && j > 0 && j - 1 >= prevLo && j - 1 <= prevHi) {
                    // Every row stores its cells relative to its own lower bound, so the index is
                    // taken from prevLo, not rowLo.
                    const double c = previous[size_t(j - 1 - prevLo)] + 2.0 * d;
                    if (c < best)
                        best = c, step = kStepDiagonal;
                }
                if (i > 0 && j >= prevLo && j <= prevHi) {
                    const double c = previous[size_t(j - prevLo)] + d + kStepPenalty;
                    if (c < best)
                        best = c, step = kStepReference;
                }
                // Reads a cell of the row being filled, which is why j must run upwards. The
                // strict comparisons let a diagonal win ties, then a step along the reference.
                if (j > rowLo) {
                    const double c = current[size_t(j - 1 - rowLo)] + d + kStepPenalty;
                    if (c < best)
                        best = c, step = kStepTarget;
                }
            }
            current[size_t(j - rowLo)] = best;
            setStep(i, j - rowLo, step);
        }
        std::swap(previous, current);
    }

    std::vector<PathPoint> path;
    int64_t i = n - 1, j = m - 1;
    // Walks back from the pair of last frames, undoing the step stored in each cell. Both indices
    // only fall, so the loop ends at the origin or returns an empty path.
    while (true) {
        path.push_back({i, j});
        if (i == 0 && j == 0)
            break;
        const int64_t offset = j - lo(i);
        if (offset < 0 || offset >= width)
            return {};
        switch (getStep(i, offset)) {
        case kStepDiagonal:
            --i, --j;
            break;
        case kStepReference:
            --i;
            break;
        case kStepTarget:
            --j;
            break;
        default:
            return {};
        }
        if (i < 0 || j < 0)
            return {};
    }
    std::reverse(path.begin(), path.end());
    return path;
}


// Returns points that start at {0, 0}, end at the two lengths and rise strictly in both positions
// in between.
std::vector<TimeMapPoint> MakeTimeMap(const std::vector<PathPoint>& path, int sampleRate, int64_t referenceLength,
                                      int64_t targetLength)
{
    std::vector<TimeMapPoint> map{{0, 0}};
    if (path.empty() || sampleRate <= 0 || referenceLength <= 0 || targetLength <= 0) {
        map.push_back({std::max<int64_t>(referenceLength, 1), std::max<int64_t>(targetLength, 1)});
        return map;
    }
    const int64_t hop = HopLength(sampleRate);
    // The mean target frame of each reference frame on the path.
    const int64_t frames = path.back().reference + 1;
    std::vector<double> sum(size_t(frames), 0.0), count(size_t(frames), 0.0);
    // A reference frame paired with target frames 9, 10 and 11 gets their mean, 10.
    for (const PathPoint& p : path) {
        sum[size_t(p.reference)] += double(p.target);
        count[size_t(p.reference)] += 1.0;
    }
    // Each point is smoothed over the frames within 20 ms of it: a single frame's jitter moves
    // no point, while the kinks where the timing changes stay sharp.
    constexpr int64_t kSmoothFrames = 2;
    std::vector<double> smooth;
    for (int64_t k = kMapStride; k < frames; k += kMapStride) {
        double total = 0.0, weight = 0.0;
        for (int64_t f = std::max<int64_t>(0, k - kSmoothFrames); f <= std::min(frames - 1, k + kSmoothFrames); ++f)
            if (count[size_t(f)] > 0)
                total += sum[size_t(f)] / count[size_t(f)], weight += 1.0;
        smooth.push_back(weight > 0 ? total / weight : 0.0);
    }
    // The running maximum keeps the map from stepping back in the target.
    for (size_t k = 1; k < smooth.size(); ++k)
        smooth[k] = std::max(smooth[k], smooth[k - 1]);
    for (size_t k = 0; k < smooth.size(); ++k) {
        // Entry 0 belongs to frame 10, hence k + 1: at 48 kHz that is reference sample 4800.
        const int64_t reference = int64_t(k + 1) * kMapStride * hop;
        const int64_t target = std::llround(smooth[k] * double(hop));
        const TimeMapPoint& last = map.back();
        // Points that do not advance, as where the target is held, or that reach either end are
        // left out. This keeps the map strictly rising when the end point is appended.
        if (reference > last.reference && target > last.target && reference < referenceLength &&
            target < targetLength)
            map.push_back({reference, target});
    }
    map.push_back({referenceLength, targetLength});
    return map;
}

} // namespace hbe::voxmatch
