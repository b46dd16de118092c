#include "zvaudiodsp/spectral/Repair.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "zvaudiodsp/Fft.h"
#include "zvaudiodsp/spectral/CellRaster.h"
#include "zvaudiodsp/spectral/SpectralRegion.h"

namespace dsp::spectral {

namespace {

constexpr int64_t kMaxLength = int64_t(1) << 50;

int64_t MsToSamples(double ms, int sampleRate) { return int64_t(std::llround(ms * sampleRate / 1000.0)); }

bool Valid(const RepairSettings& s)
{
    return s.sampleRate > 0 && s.channelCount > 0 && s.channelCount <= 1024 && s.start >= 0 && s.length >= 0 &&
           s.length <= kMaxLength && s.start <= kMaxLength && s.sourceLength >= 0;
}

// The range as it is, when there is nothing to repair it from.
bool PassThrough(const RepairSettings& s, const SourceReader& reader, const RenderSink& sink)
{
    std::vector<float> buffer(size_t(std::min<int64_t>(s.length, 65536)));
    for (int c = 0; c < s.channelCount; ++c)
        for (int64_t at = s.start; at < s.start + s.length;) {
            const int64_t n = std::min<int64_t>(int64_t(buffer.size()), s.start + s.length - at);
            const int64_t readable = std::clamp<int64_t>(s.sourceLength - at, 0, n);
            std::fill(buffer.begin() + readable, buffer.begin() + n, 0.0f);
            if ((readable > 0 && !reader(c, at, readable, buffer.data())) || !sink(c, at, n, buffer.data()))
                return false;
            at += n;
        }
    return true;
}

// ---- interpolation of short full-band ranges --------------------------------------------------

// The prediction-error filter a[0] = 1, a[1..order] of the autocorrelation r (Levinson-Durbin);
// all zero past a[0] for silence.
std::vector<double> PredictionFilter(const std::vector<double>& r, int order)
{
    std::vector<double> a(size_t(order + 1), 0.0), previous;
    a[0] = 1.0;
    double error = r[0];
    if (!(error > 0.0))
        return a;
    for (int i = 1; i <= order; ++i) {
        double acc = r[size_t(i)];
        for (int j = 1; j < i; ++j)
            acc += a[size_t(j)] * r[size_t(i - j)];
        const double k = -acc / error;
        previous = a;
        for (int j = 1; j < i; ++j)
            a[size_t(j)] = previous[size_t(j)] + k * previous[size_t(i - j)];
        a[size_t(i)] = k;
        error *= 1.0 - k * k;
        if (!(error > 0.0))
            break;
    }
    return a;
}

// Solves M x = rhs in place for a symmetric positive definite M of half-bandwidth p, its lower
// band stored row by row (band[i * (p + 1) + (i - j)] = M[i][j]); false when it is not.
bool SolveBanded(std::vector<double>& band, int64_t n, int p, std::vector<double>& rhs)
{
    const size_t w = size_t(p + 1);
    auto at = [&](int64_t i, int64_t j) -> double& { return band[size_t(i) * w + size_t(i - j)]; };
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = std::max<int64_t>(0, i - p); j <= i; ++j) {
            double s = at(i, j);
            for (int64_t k = std::max<int64_t>(0, i - p); k < j; ++k)
                s -= at(i, k) * at(j, k);
            if (i == j) {
                if (!(s > 0.0))
                    return false;
                at(i, i) = std::sqrt(s);
            } else {
                at(i, j) = s / at(j, j);
            }
        }
    for (int64_t i = 0; i < n; ++i) {
        double s = rhs[size_t(i)];
        for (int64_t k = std::max<int64_t>(0, i - p); k < i; ++k)
            s -= at(i, k) * rhs[size_t(k)];
        rhs[size_t(i)] = s / at(i, i);
    }
    for (int64_t i = n - 1; i >= 0; --i) {
        double s = rhs[size_t(i)];
        for (int64_t k = i + 1; k <= std::min<int64_t>(n - 1, i + p); ++k)
            s -= at(k, i) * rhs[size_t(k)];
        rhs[size_t(i)] = s / at(i, i);
    }
    return true;
}

// Adds the squared prediction errors e_t = sum a_i x[t - i] over x (`before` known samples, `gap`
// missing ones, `after` known ones) to the normal equations of the missing samples. `mirrored`:
// x runs backwards, so its missing sample j is the equations' gap - 1 - j.
void AddPredictionErrors(const std::vector<float>& x, int64_t before, int64_t gap, int64_t after,
                         const std::vector<double>& a, bool mirrored, std::vector<double>& band,
                         std::vector<double>& rhs)
{
    const int order = int(a.size()) - 1;
    const size_t w = size_t(order + 1);
    const int64_t end = before + gap, total = end + after;
    auto index = [&](int64_t j) { return mirrored ? gap - 1 - j : j; };
    for (int64_t t = std::max<int64_t>(before, order); t < std::min<int64_t>(end + order, total); ++t) {
        double known = 0.0;
        for (int i = 0; i <= order; ++i) {
            const int64_t p = t - i;
            if (p < before || p >= end)
                known += a[size_t(i)] * x[size_t(p)];
        }
        const int iFirst = int(std::max<int64_t>(0, t - end + 1));
        const int iLast = int(std::min<int64_t>(order, t - before));
        for (int i = iFirst; i <= iLast; ++i) {
            const int64_t j = t - i - before;
            rhs[size_t(index(j))] -= a[size_t(i)] * known;
            for (int i2 = i; i2 <= iLast; ++i2) {
                // Missing samples j and j - (i2 - i); the band holds the later one's row.
                const int64_t row = mirrored ? index(j - (i2 - i)) : j;
                band[size_t(row) * w + size_t(i2 - i)] += a[size_t(i)] * a[size_t(i2)];
            }
        }
    }
}

// Fills x[before, before + gap) from the `before` samples ahead of it and the `after` samples
// behind it. False when the system cannot be solved; x is then as it was.
bool InterpolateGap(std::vector<float>& x, int64_t before, int64_t gap, int64_t after, int order)
{
    // The model, from both sides, each windowed so that its edges add nothing of their own.
    std::vector<double> r(size_t(order + 1), 0.0);
    for (const auto& [from, n] : {std::pair<int64_t, int64_t>{0, before}, {before + gap, after}}) {
        if (n <= order)
            continue;
        std::vector<double> s(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            s[size_t(i)] = x[size_t(from + i)] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double(i) + 0.5) / double(n)));
        for (int k = 0; k <= order; ++k) {
            double acc = 0.0;
            for (int64_t i = k; i < n; ++i)
                acc += s[size_t(i)] * s[size_t(i - k)];
            r[size_t(k)] += acc;
        }
    }
    r[0] *= 1.0 + 1e-9; // a floor far below any audio keeps the model stable
    const std::vector<double> a = PredictionFilter(r, order);

    // Least squares over every prediction error, forwards and backwards in time, that involves a
    // missing sample and whose samples all exist; a stationary model predicts both ways alike, so
    // either side alone still pins the whole range. The normal equations are banded, of
    // half-bandwidth `order`.
    const size_t w = size_t(order + 1);
    std::vector<double> band(size_t(gap) * w, 0.0), rhs(size_t(gap), 0.0);
    std::vector<float> reversed(x.rbegin(), x.rend());
    AddPredictionErrors(x, before, gap, after, a, false, band, rhs);
    AddPredictionErrors(reversed, after, gap, before, a, true, band, rhs);
    double scale = 0.0;
    for (int64_t j = 0; j < gap; ++j)
        scale = std::max(scale, band[size_t(j) * w]);
    // A missing sample that no error reaches is held at 0 by the small diagonal.
    const double floor = std::max(scale, 1.0) * 1e-12;
    for (double load = floor; load < std::max(scale, 1.0); load *= 1000.0) {
        std::vector<double> m = band, solution = rhs;
        for (int64_t j = 0; j < gap; ++j)
            m[size_t(j) * w] += load;
        if (SolveBanded(m, gap, order, solution)) {
            for (int64_t j = 0; j < gap; ++j)
                x[size_t(before + j)] = float(solution[size_t(j)]);
            return true;
        }
    }
    return false;
}

bool RepairByInterpolation(const RepairSettings& s, const SourceReader& reader, const RenderSink& sink,
                           const ScanControl& control)
{
    const int64_t gap = s.length;
    const int order = int(std::clamp<int64_t>(gap, 16, 160));
    int64_t reference = s.referenceMs > 0 ? MsToSamples(std::min(s.referenceMs, kMaxReferenceMs), s.sampleRate)
                                          : std::min(std::max<int64_t>(2 * gap, 8 * order),
                                                     MsToSamples(kMaxReferenceMs, s.sampleRate));
    reference = std::max<int64_t>(reference, 1);
    const int64_t end = s.start + gap;
    const int64_t before = std::min(reference, std::min(s.start, s.sourceLength));
    const int64_t after = std::clamp<int64_t>(s.sourceLength - end, 0, reference);
    // A model needs at least a few samples more than its order on one side.
    const int usedOrder = int(std::min<int64_t>(order, std::max(before, after) / 2));
    if (usedOrder < 1)
        return PassThrough(s, reader, sink);

    std::vector<std::vector<float>> channels(size_t(s.channelCount));
    std::vector<char> failed(size_t(s.channelCount), 0);
    RunPieces(control.parallelFor, size_t(s.channelCount), [&](size_t c) {
        if (control.isCancelled && control.isCancelled()) {
            failed[c] = 1;
            return;
        }
        std::vector<float>& x = channels[c];
        x.assign(size_t(before + gap + after), 0.0f);
        const int64_t from = s.start - before;
        const int64_t readable = std::min(before + gap + after, s.sourceLength - from);
        if (readable > 0 && !reader(int(c), from, readable, x.data())) {
            failed[c] = 1;
            return;
        }
        // Unsolvable (it never is with the diagonal load): the range stays as it was.
        InterpolateGap(x, before, gap, after, usedOrder);
    });
    for (size_t c = 0; c < channels.size(); ++c) {
        if (failed[c] || !sink(int(c), s.start, gap, channels[c].data() + before))
            return false;
        if (control.progress)
            control.progress(double(c + 1) / double(channels.size()));
    }
    return true;
}

// ---- repair in the STFT domain ----------------------------------------------------------------

// One side of the range as its frames see it.
struct Side {
    bool present = false;
    int64_t centre = 0;              // of the frame nearest the range
    std::vector<float> magnitude;    // averaged over the side's frames
    std::vector<float> phase;        // of the nearest frame
    std::vector<float> frequency;    // radians per sample, measured between the two nearest frames
};

double WrapPhase(double phase)
{
    return phase - 2.0 * std::numbers::pi * std::floor((phase + std::numbers::pi) / (2.0 * std::numbers::pi));
}

// The frames starting at first, first + step, ... (count of them, nearest first) of one channel.
bool MeasureSide(const SourceReader& reader, int channel, int size, int64_t nearest, int64_t step, int64_t count,
                 Side& side)
{
    const int hop = StftHop(size);
    const int bins = size / 2 + 1;
    const int64_t from = std::min(nearest, nearest + step * (count - 1));
    const int64_t span = (count - 1) * hop + size;
    std::vector<float> samples(static_cast<size_t>(span));
    if (!reader(channel, from, span, samples.data()))
        return false;
    fft::RealFft fft(size);
    side.present = true;
    side.centre = nearest + size / 2;
    side.magnitude.assign(size_t(bins), 0.0f);
    side.phase.assign(size_t(bins), 0.0f);
    side.frequency.assign(size_t(bins), 0.0f);
    std::vector<double> sum(size_t(bins), 0.0);
    std::vector<float> secondPhase(size_t(bins), 0.0f);
    for (int64_t f = 0; f < count; ++f) {
        const int64_t start = nearest + step * f;
        const float* x = samples.data() + (start - from);
        float* t = fft.Time();
        for (int i = 0; i < size; ++i)
            t[i] = x[i] * float(std::sin(std::numbers::pi * double(i) / double(size)));
        fft.Forward();
        const std::complex<float>* b = fft.Spectrum();
        for (int k = 0; k < bins; ++k) {
            sum[size_t(k)] += std::abs(b[k]);
            if (f == 0)
                side.phase[size_t(k)] = std::arg(b[k]);
            else if (f == 1)
                secondPhase[size_t(k)] = std::arg(b[k]);
        }
    }
    for (int k = 0; k < bins; ++k) {
        side.magnitude[size_t(k)] = float(sum[size_t(k)] / double(count));
        const double binFrequency = 2.0 * std::numbers::pi * k / size;
        double frequency = binFrequency;
        if (count > 1) {
            // The nearer frame lies `step` after the second (step is -hop before the range).
            const double advance = double(side.phase[size_t(k)]) - secondPhase[size_t(k)];
            const double expected = binFrequency * double(-step);
            frequency = binFrequency + WrapPhase(advance - expected) / double(-step);
        }
        side.frequency[size_t(k)] = float(frequency);
    }
    return true;
}

bool RepairInFrames(const RepairSettings& s, const SourceReader& reader, const RenderSink& sink,
                    const ScanControl& control)
{
    const int size = StftFrameSize(s.sampleRate);
    const int hop = StftHop(size);
    const int64_t end = s.start + s.length;
    const int64_t gridStart = s.start - size + hop; // the engine's grid for this range
    const int64_t reference =
        std::max<int64_t>(size, s.referenceMs > 0 ? MsToSamples(std::min(s.referenceMs, kMaxReferenceMs), s.sampleRate)
                                                  : std::clamp<int64_t>(s.length, 2 * size,
                                                                        MsToSamples(kMaxReferenceMs, s.sampleRate)));
    // Before: frames ending at the range's start and earlier; after: frames from its end on.
    const int64_t beforeNearest = gridStart - hop;
    const int64_t beforeCount =
        beforeNearest < 0 || s.start > s.sourceLength ? 0 : std::min((beforeNearest - std::max<int64_t>(0, s.start - reference)) / hop + 1,
                                         beforeNearest / hop + 1);
    const int64_t afterNearest = gridStart + (end - gridStart + hop - 1) / hop * hop;
    const int64_t afterLimit = std::min(s.sourceLength, std::max(afterNearest + size, end + reference));
    const int64_t afterCount = afterNearest + size > afterLimit ? 0 : (afterLimit - afterNearest - size) / hop + 1;
    if (beforeCount <= 0 && afterCount <= 0)
        return PassThrough(s, reader, sink);

    std::vector<Side> before(size_t(s.channelCount)), after(size_t(s.channelCount));
    std::vector<char> failed(size_t(s.channelCount), 0);
    RunPieces(control.parallelFor, size_t(s.channelCount), [&](size_t c) {
        if ((beforeCount > 0 && !MeasureSide(reader, int(c), size, beforeNearest, -hop, beforeCount, before[c])) ||
            (afterCount > 0 && !MeasureSide(reader, int(c), size, afterNearest, hop, afterCount, after[c])))
            failed[c] = 1;
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        return false;

    SpectralRegion region;
    region.start = s.start;
    region.length = s.length;
    region.lowHz = s.lowHz;
    region.highHz = s.highHz;
    region.mask = s.mask;
    region.maskOrigin = s.maskOrigin;
    auto cells = std::make_shared<const RegionCells>(region, s.sampleRate, size);
    const FrameEdit edit = [&, cells](Frame& frame) {
        // Every frame of the grid reaches into the range; those at its edges read the cells of
        // its first or last column.
        const int bins = frame.BinCount();
        auto* member = reinterpret_cast<uint8_t*>(frame.Scratch());
        if (!cells->Cells(std::clamp(frame.Centre(), s.start, end - 1), member))
            return;
        const Side& b = before[size_t(frame.Channel())];
        const Side& a = after[size_t(frame.Channel())];
        const double centre = double(frame.Centre());
        const double u =
            b.present && a.present ? (centre - double(b.centre)) / double(a.centre - b.centre) : (b.present ? 0.0 : 1.0);
        std::complex<float>* spectrum = frame.Bins();
        for (int k = 0; k < bins; ++k) {
            if (!member[k])
                continue;
            const double fromBefore =
                b.present ? b.phase[size_t(k)] + b.frequency[size_t(k)] * (centre - double(b.centre)) : 0.0;
            const double fromAfter =
                a.present ? a.phase[size_t(k)] - a.frequency[size_t(k)] * (double(a.centre) - centre) : 0.0;
            const double magnitude = (b.present ? (1.0 - u) * b.magnitude[size_t(k)] : 0.0) +
                                     (a.present ? u * a.magnitude[size_t(k)] : 0.0);
            std::complex<double> direction = (1.0 - u) * std::polar(1.0, fromBefore) + u * std::polar(1.0, fromAfter);
            const double length = std::abs(direction);
            // Where the two sides' phases cancel, the nearer side's holds.
            direction = length < 1e-6 ? std::polar(1.0, u < 0.5 ? fromBefore : fromAfter) : direction / length;
            const std::complex<float> repaired(direction * magnitude);
            // A soft cell takes its share of the repair.
            spectrum[k] = member[k] == CellRaster::kFull
                              ? repaired
                              : spectrum[k] + (repaired - spectrum[k]) * (float(member[k]) / 255.0f);
        }
    };

    StftSettings stft;
    stft.sampleRate = s.sampleRate;
    stft.channelCount = s.channelCount;
    stft.start = s.start;
    stft.length = s.length;
    stft.sourceLength = s.sourceLength;
    return RenderStft(stft, edit, reader, sink, control);
}

} // namespace

bool IsInterpolatedRepair(const RepairSettings& s)
{
    return s.sampleRate > 0 && !s.mask && s.lowHz <= 0.0 && s.highHz >= 0.5 * s.sampleRate &&
           s.length * 1000 <= int64_t(kMaxInterpolatedMs) * s.sampleRate;
}

bool Repair(const RepairSettings& settings, const SourceReader& reader, const RenderSink& sink,
            const ScanControl& control)
{
    if (!Valid(settings) || !reader || !sink)
        return false;
    if (settings.length == 0)
        return true;
    if (control.isCancelled && control.isCancelled())
        return false;
    return IsInterpolatedRepair(settings) ? RepairByInterpolation(settings, reader, sink, control)
                                          : RepairInFrames(settings, reader, sink, control);
}

} // namespace dsp::spectral
