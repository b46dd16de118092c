/*
 * Finds clicks as samples that a linear predictor fails to foresee. ClickScanner gathers samples
 * into blocks, filters each down to its prediction error and records peaks that stand far above
 * the local noise floor, keeping only the loudest. Finish must follow the last Process call, or
 * the tail and the last open event are missing. FindClickLevels then pools the events and floors
 * of several scanners and suggests a threshold, which Detect turns into positions.
 */
#include "zvaudiodsp/ClickDetector.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "zvaudiodsp/StatData.h"

namespace dsp::clicks {

namespace {

constexpr int kBlock = 2048;
constexpr int kOrder = 16;
constexpr int kFloorBlock = 512;
// Samples above the minimum that lie no further apart than this count as one event.
constexpr int64_t kMergeDistance = 32;
// Keeps the level's division and logarithm finite in digital silence; it equals -180 dB.
constexpr float kMinFloor = 1e-9f;
constexpr double kNoCandidateThresholdDb = 40.0;
constexpr double kAboveLoudestDb = 3.0;

// Prediction-error filter of order kOrder from the autocorrelation of a windowed block.
bool Levinson(const std::vector<double>& r, double* a)
{
    // Levinson-Durbin recursion: each round raises the order by one and shrinks the remaining
    // error by 1 - k * k. On false, a is only partly built and must not be used.
    std::fill(a, a + kOrder + 1, 0.0);
    a[0] = 1.0;
    double error = r[0];
    // Written as a negation so that NaN fails as well as the zero energy of a silent block.
    if (!(error > 0.0))
        return false;
    double tmp[kOrder + 1];
    for (int i = 1; i <= kOrder; ++i) {
        double acc = r[size_t(i)];
        for (int j = 1; j < i; ++j)
            acc += a[j] * r[size_t(i - j)];
        const double k = -acc / error;
        // The update reads the old values from both ends, so it needs a copy: a[1] would otherwise
        // be changed before a[i - 1] uses it.
        std::copy(a, a + kOrder + 1, tmp);
        for (int j = 1; j < i; ++j)
            a[j] = tmp[j] + k * tmp[i - j];
        a[i] = k;
        error *= 1.0 - k * k;
        if (!(error > 0.0))
            return false;
    }
    return true;
}

} // namespace

struct ClickScanner::Impl {
    std::vector<float> pending;          // samples of the block being gathered
    float history[kOrder] = {};          // the kOrder samples before it, oldest first
    // Starts as a filter that passes its input unchanged, for a first block too short to fit a
    // predictor.
    double coefficients[kOrder + 1] = {1.0};
    int64_t position = 0;                // of pending[0]
    bool finished = false;
    std::vector<float> floors;
    // The loudest candidates: a min-heap on level.
    struct Quieter {
        // The reversed comparison puts the quietest kept event on top, where Close can replace it.
        bool operator()(const ClickEvent& a, const ClickEvent& b) const { return a.levelDb > b.levelDb; }
    };
    std::priority_queue<ClickEvent, std::vector<ClickEvent>, Quieter> loudest;
    bool open = false; // a candidate run is being gathered
    ClickEvent current;
    int64_t lastAbove = 0;

    // Stores the finished run. Once kMaxEvents are held, it must be louder than the quietest of
    // them to take its place; an equal level is dropped.
    void Close()
    {
        if (!open)
            return;
        open = false;
        if (loudest.size() < kMaxEvents)
            loudest.push(current);
        else if (current.levelDb > loudest.top().levelDb) {
            loudest.pop();
            loudest.push(current);
        }
    }

    void Block(const float* x, int n)
    {
        // A fresh predictor for every block, unless the block is too short to fit one.
        if (n >= 4 * kOrder) {
            std::vector<double> r(static_cast<size_t>(kOrder) + 1, 0.0);
            std::vector<double> w(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                w[size_t(i)] = double(x[i]) * (0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / n));
            for (int lag = 0; lag <= kOrder; ++lag) {
                double s = 0.0;
                for (int i = lag; i < n; ++i)
                    s += w[size_t(i)] * w[size_t(i - lag)];
                r[size_t(lag)] = s;
            }
            // Lifts the zero lag very slightly, which helps the recursion stay stable on almost
            // perfectly predictable sound.
            r[0] *= 1.0 + 1e-9;
            for (int lag = 1; lag <= kOrder; ++lag)
                r[size_t(lag)] *= std::exp(-0.5 * std::pow(0.002 * lag, 2.0)); // a light lag window
            double a[kOrder + 1];
            if (Levinson(r, a))
                std::copy(a, a + kOrder + 1, coefficients);
            else {
                // No usable predictor, as in silence: the block's own samples then serve as the
                // error.
                std::fill(coefficients, coefficients + kOrder + 1, 0.0);
                coefficients[0] = 1.0;
            }
        }
        std::vector<float> e(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            double acc = x[i];
            for (int k = 1; k <= kOrder; ++k) {
                // Before the block's start j is negative and reads the history: for i = 0 and k =
                // 1 it is -1, which gives history[15], the sample just before the block.
                const int j = i - k;
                acc += coefficients[k] * (j >= 0 ? x[j] : history[kOrder + j]);
            }
            e[size_t(i)] = float(acc);
        }
        for (int start = 0; start < n; start += kFloorBlock) {
            const int m = std::min(kFloorBlock, n - start);
            std::vector<float> magnitudes(static_cast<size_t>(m));
            for (int i = 0; i < m; ++i)
                magnitudes[size_t(i)] = std::abs(e[size_t(start + i)]);
            // A median hardly moves when a few samples are huge, so a click does not raise the
            // floor it is measured against.
            std::nth_element(magnitudes.begin(), magnitudes.begin() + m / 2, magnitudes.end());
            // The median of |e| of Gaussian noise is 0.6745 of its RMS.
            const float floor = std::max(kMinFloor, magnitudes[size_t(m / 2)] / 0.6745f);
            floors.push_back(floor);
            // The limit is converted to a plain amplitude so that the logarithm is needed only for
            // samples that pass it.
            const float minimum = floor * float(std::pow(10.0, kMinEventDb / 20.0));
            for (int i = 0; i < m; ++i) {
                const float v = std::abs(e[size_t(start + i)]);
                const int64_t p = position + start + i;
                if (v < minimum || p < kOrder) // the first samples have nothing to be predicted from
                    continue;
                const float level = float(20.0 * std::log10(double(v) / double(floor)));
                // The distance runs from the last sample above the minimum, not from the peak, so
                // a run can grow longer than 32 samples. After one at 100, a sample at 132 joins
                // and one at 133 starts a new event. Runs carry over from block to block.
                if (open && p - lastAbove > kMergeDistance)
                    Close();
                if (!open) {
                    open = true;
                    current = ClickEvent{p, level};
                } else if (level > current.levelDb) {
                    current = ClickEvent{p, level};
                }
                lastAbove = p;
            }
        }
        // Keep the last kOrder samples as the next block's history.
        if (n >= kOrder)
            std::copy(x + n - kOrder, x + n, history);
        else {
            // With n = 5 the newest 11 old samples move to the front and the 5 new ones fill the
            // end, still oldest first.
            std::copy(history + n, history + kOrder, history);
            std::copy(x, x + n, history + kOrder - n);
        }
        position += n;
    }
};

ClickScanner::ClickScanner() : impl_(std::make_unique<Impl>()) {}
ClickScanner::~ClickScanner() = default;

// Blocks fill up across calls, so how the caller cuts up the stream does not change the result.
// Calls after Finish are ignored.
void ClickScanner::Process(const float* samples, int64_t count)
{
    Impl& d = *impl_;
    if (d.finished || !samples || count <= 0)
        return;
    int64_t i = 0;
    while (i < count) {
        const int64_t take = std::min<int64_t>(count - i, kBlock - int64_t(d.pending.size()));
        d.pending.insert(d.pending.end(), samples + i, samples + i + take);
        i += take;
        if (d.pending.size() == size_t(kBlock)) {
            d.Block(d.pending.data(), kBlock);
            d.pending.clear();
        }
    }
}

void ClickScanner::Finish()
{
    Impl& d = *impl_;
    if (d.finished)
        return;
    if (!d.pending.empty())
        d.Block(d.pending.data(), int(d.pending.size()));
    d.pending.clear();
    // Must come after the tail block, which may still extend the open run or start another.
    d.Close();
    d.finished = true;
}

// Empties a copy of the heap, which yields events by level, hence the sort back into time order.
std::vector<ClickEvent> ClickScanner::GetEvents() const
{
    auto heap = impl_->loudest;
    std::vector<ClickEvent> events;
    while (!heap.empty()) {
        events.push_back(heap.top());
        heap.pop();
    }
    std::sort(events.begin(), events.end(), [](const ClickEvent& a, const ClickEvent& b) { return a.position < b.position; });
    return events;
}

const std::vector<float>& ClickScanner::GetBlockFloors() const
{
    return impl_->floors;
}

std::vector<int64_t> ClickScanner::Detect(double thresholdDb) const
{
    std::vector<int64_t> positions;
    for (const ClickEvent& e : GetEvents())
        if (double(e.levelDb) >= thresholdDb)
            positions.push_back(e.position);
    return positions;
}

ClickLevels FindClickLevels(const std::vector<const ClickScanner*>& channels)
{
    ClickLevels result;
    std::vector<float> levels;
    std::vector<float> floors;
    for (const ClickScanner* s : channels) {
        if (!s)
            continue;
        for (const ClickEvent& e : s->GetEvents())
            levels.push_back(e.levelDb);
        const auto& f = s->GetBlockFloors();
        floors.insert(floors.end(), f.begin(), f.end());
    }
    if (floors.empty()) {
        result.floorDb = kSilenceDb;
    } else {
        std::nth_element(floors.begin(), floors.begin() + std::ptrdiff_t(floors.size() / 2), floors.end());
        const float floor = floors[floors.size() / 2];
        // A median at the lower limit means digital silence and is reported as such, not as -180
        // dB.
        result.floorDb = floor <= kMinFloor ? kSilenceDb : 20.0 * std::log10(double(floor));
    }
    if (levels.empty()) {
        result.thresholdDb = kNoCandidateThresholdDb;
        return result;
    }
    std::sort(levels.begin(), levels.end(), std::greater<float>());
    // Below every candidate lies the bulk of the residual, never above kMinEventDb; in clean
    // audio the clicks may be the only candidates.
    levels.push_back(float(ClickScanner::kMinEventDb));
    // Clicks are rare: look for the step among the loudest twentieth of the candidates (at
    // least the ten loudest), and take the lowest step that is wide enough, so quieter clicks
    // below a loud one are found too.
    const size_t searched = std::min(levels.size() - 1, std::max<size_t>(10, levels.size() / 20));
    int chosen = -1;
    // Does not stop at the first wide step, so the last one found, the lowest, wins.
    for (size_t i = 0; i < searched; ++i)
        if (double(levels[i]) - double(levels[i + 1]) >= kMinGapDb)
            chosen = int(i);
    // No clear step: the threshold goes above the loudest candidate, so Detect returns nothing.
    if (chosen < 0) {
        result.thresholdDb = double(levels.front()) + kAboveLoudestDb;
        return result;
    }
    // Halfway across the step: for levels 60, 58 and 30 split after 58, the threshold is 44 dB and
    // the count 2.
    result.thresholdDb = 0.5 * (double(levels[size_t(chosen)]) + double(levels[size_t(chosen) + 1]));
    result.clickCount = chosen + 1;
    return result;
}

} // namespace dsp::clicks
