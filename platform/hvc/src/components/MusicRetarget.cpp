#include "hvc/components/MusicRetarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "hvc/components/ComponentIDs.h"
#include "zvaudiodsp/Fft.h"
#include "zvcore/utility/FileTimeBound.h"

namespace hvc::components {

namespace {

const zvaudiofilterhost::AudioFilterDescriptor& Descriptor()
{
    static const zvaudiofilterhost::AudioFilterDescriptor descriptor(
        kMusicRetargetComponentID, u"Remix", {},
        {
            {"TargetDuration", 0.0, 86400.0, 0.0, false, "s"},
            {"MaximumSlack", 0.0, 60.0, 1.0, false, "s"},
            {"StartAtBeginning", 0.0, 1.0, 1.0},
            {"EndAtEnd", 0.0, 1.0, 1.0},
            {"StretchExact", 0.0, 1.0, 0.0},
            {"Analyze", 0.0, 1.0, 0.0},
            {"MinimumLoopBeats", 1.0, 1024.0, 8.0},
            {"TimbreWeight", 0.0, 100.0, 1.0},
            {"ChromaWeight", 0.0, 100.0, 1.0},
            {"SourceRangeStart", 0.0, 86400.0, 0.0, false, "s"},
            {"SourceRangeDuration", 0.0, 86400.0, 0.0, false, "s"},
            {"PrecomputedResults", 0.0, 1.0, 0.0},
            {"Parameter12", -1.0e6, 1.0e6, 0.0},
        },
        {});
    return descriptor;
}

} // namespace

namespace {

using Beat = MusicRetargetData::Beat;
using Rational = MusicRetargetResults::Rational;

constexpr int kFrameSize = 1024;
constexpr int kHop = 512;
constexpr int kEnvelopeBin = 32; // samples per bin of the attack envelope that places beats exactly
constexpr int kTimbreBands = 26;
constexpr int kCrossfadeDivisor = 8; // a crossfade lasts this fraction of the beat it starts on
constexpr double kTwoPi = 6.283185307179586;

/// Reads [position, position + count) of the source, zeros outside [0, length); false when the
/// source failed.
bool ReadSpan(const zvaudiofilterhost::OfflineSource& source, int64_t length, int channels, int64_t position,
              int64_t count, std::vector<std::vector<float>>& out)
{
    out.resize(size_t(channels));
    for (auto& channel : out)
        channel.assign(size_t(std::max<int64_t>(count, 0)), 0.0f);
    const int64_t from = std::max<int64_t>(position, 0);
    const int64_t to = std::min(position + count, length);
    if (to <= from)
        return true;
    std::vector<float*> planes(static_cast<size_t>(channels));
    int64_t done = 0;
    while (from + done < to) {
        for (int c = 0; c < channels; ++c)
            planes[size_t(c)] = out[size_t(c)].data() + (from - position) + done;
        const int64_t n = source(from + done, planes.data(), to - from - done);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    return true;
}

// ---- analysis -----------------------------------------------------------------------------------

struct FrameFeatures {
    float chroma[MusicRetargetData::kChromaBins];
    float timbre[MusicRetargetData::kTimbreCoefficients];
};

/// Onset strength per frame (spectral flux of the log magnitude), the features of every frame, and
/// the energy of the first difference of the signal per kEnvelopeBin samples.
struct Spectra {
    std::vector<float> flux;
    std::vector<FrameFeatures> frames;
    std::vector<float> attack;
};

/// One pass over the source, mixed to mono; false when reading failed or the work was cancelled.
bool ComputeSpectra(const zvaudiofilterhost::OfflineFormat& format, const zvaudiofilterhost::OfflineSource& source,
                    Spectra& out)
{
    const int rate = format.sampleRate;
    const int channels = format.channelCount;
    const int64_t length = format.inputLength;
    dsp::fft::RealFft fft(kFrameSize);
    const int bins = fft.Bins();
    std::vector<float> window(static_cast<size_t>(kFrameSize));
    for (int i = 0; i < kFrameSize; ++i)
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(kTwoPi * i / kFrameSize));

    // Which pitch class and which timbre band each bin feeds (-1: none).
    std::vector<int> pitchClass(static_cast<size_t>(bins), -1), band(static_cast<size_t>(bins), -1);
    const auto mel = [](double f) { return 2595.0 * std::log10(1.0 + f / 700.0); };
    const double melLow = mel(60.0), melHigh = mel(std::min(8000.0, rate / 2.0));
    for (int k = 1; k < bins; ++k) {
        const double f = double(k) * rate / kFrameSize;
        if (f >= 60.0 && f <= 4000.0) {
            const long pc = std::lround(12.0 * std::log2(f / 261.6255653));
            pitchClass[size_t(k)] = int(((pc % 12) + 12) % 12);
        }
        if (f >= 60.0 && melHigh > melLow) {
            const int b = int(kTimbreBands * (mel(f) - melLow) / (melHigh - melLow));
            if (b >= 0 && b < kTimbreBands)
                band[size_t(k)] = b;
        }
    }

    std::vector<float> previous(static_cast<size_t>(bins), 0.0f), logMagnitude(static_cast<size_t>(bins));
    std::vector<float> mono; // samples from `monoStart` on
    int64_t monoStart = 0;
    int64_t nextFrame = 0; // start sample of the next frame
    float last = 0.0f;     // the sample before the current attack bin
    double attackSum = 0.0;
    int attackCount = 0;
    const int64_t chunk = 1 << 16;
    std::vector<std::vector<float>> read;
    for (int64_t at = 0; at < length; at += chunk) {
        if (format.cancelled && format.cancelled())
            return false;
        const int64_t n = std::min(chunk, length - at);
        if (!ReadSpan(source, length, channels, at, n, read))
            return false;
        for (int64_t i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += read[size_t(c)][size_t(i)];
            const float sample = sum / float(channels);
            mono.push_back(sample);
            const float difference = sample - last;
            last = sample;
            attackSum += double(difference) * difference;
            if (++attackCount == kEnvelopeBin) {
                out.attack.push_back(float(attackSum));
                attackSum = 0.0;
                attackCount = 0;
            }
        }
        // Every frame whose samples are all read.
        while (nextFrame + kFrameSize <= monoStart + int64_t(mono.size())) {
            const float* samples = mono.data() + (nextFrame - monoStart);
            for (int i = 0; i < kFrameSize; ++i)
                fft.Time()[i] = samples[i] * window[size_t(i)];
            fft.Forward();
            FrameFeatures features{};
            double bands[kTimbreBands] = {};
            float flux = 0.0f;
            for (int k = 0; k < bins; ++k) {
                const float magnitude = std::abs(fft.Spectrum()[k]);
                logMagnitude[size_t(k)] = std::log1p(magnitude);
                flux += std::max(0.0f, logMagnitude[size_t(k)] - previous[size_t(k)]);
                const double power = double(magnitude) * magnitude;
                if (pitchClass[size_t(k)] >= 0)
                    features.chroma[pitchClass[size_t(k)]] += float(power);
                if (band[size_t(k)] >= 0)
                    bands[band[size_t(k)]] += power;
            }
            previous.swap(logMagnitude);
            out.flux.push_back(out.frames.empty() ? 0.0f : flux);
            // The cepstrum of the band energies: a DCT-II of their logarithms.
            for (int c = 0; c < MusicRetargetData::kTimbreCoefficients; ++c) {
                double value = 0.0;
                for (int b = 0; b < kTimbreBands; ++b)
                    value += std::log(bands[b] + 1e-6) * std::cos(kTwoPi / 2.0 / kTimbreBands * (b + 0.5) * c);
                features.timbre[c] = float(value / kTimbreBands);
            }
            out.frames.push_back(features);
            nextFrame += kHop;
        }
        // Drop what no later frame reads.
        const int64_t keepFrom = std::min(nextFrame, monoStart + int64_t(mono.size()));
        mono.erase(mono.begin(), mono.begin() + (keepFrom - monoStart));
        monoStart = keepFrom;
    }
    return true;
}

/// The onset envelope: the flux less its local mean, never negative, scaled to a unit standard
/// deviation. Empty when there is no onset at all (silence, a steady tone).
std::vector<float> OnsetEnvelope(const std::vector<float>& flux)
{
    const int64_t count = int64_t(flux.size());
    std::vector<float> onset(flux.size(), 0.0f);
    constexpr int64_t radius = 8;
    for (int64_t t = 0; t < count; ++t) {
        double mean = 0.0;
        int64_t n = 0;
        for (int64_t j = std::max<int64_t>(0, t - radius); j <= std::min(count - 1, t + radius); ++j, ++n)
            mean += flux[size_t(j)];
        onset[size_t(t)] = std::max(0.0f, flux[size_t(t)] - float(mean / double(n)));
    }
    double sum = 0.0, squares = 0.0;
    for (float v : onset) {
        sum += v;
        squares += double(v) * v;
    }
    const double mean = count ? sum / double(count) : 0.0;
    const double deviation = count ? std::sqrt(std::max(0.0, squares / double(count) - mean * mean)) : 0.0;
    if (deviation < 1e-4)
        return {};
    for (float& v : onset)
        v = float(v / deviation);
    return onset;
}

/// The beat period in frames, by the autocorrelation of the envelope weighted towards 120 beats
/// per minute (an octave's standard deviation), refined between lags; 0 when none stands out.
double EstimatePeriod(const std::vector<float>& onset, double frameRate)
{
    const int64_t count = int64_t(onset.size());
    const int64_t shortest = std::max<int64_t>(1, int64_t(std::floor(frameRate * 60.0 / 220.0)));
    const int64_t longest = std::min<int64_t>(count / 2, int64_t(std::ceil(frameRate * 60.0 / 50.0)));
    if (longest <= shortest + 1)
        return 0.0;
    std::vector<double> weighted(static_cast<size_t>(longest + 2), 0.0);
    for (int64_t lag = shortest - 1; lag <= longest + 1; ++lag) {
        if (lag < 1)
            continue;
        double sum = 0.0;
        for (int64_t t = 0; t + lag < count; ++t)
            sum += double(onset[size_t(t)]) * onset[size_t(t + lag)];
        const double bpm = 60.0 * frameRate / double(lag);
        const double octaves = std::log2(bpm / 120.0);
        weighted[size_t(lag)] = sum / double(count - lag) * std::exp(-0.5 * octaves * octaves);
    }
    int64_t best = shortest;
    for (int64_t lag = shortest; lag <= longest; ++lag)
        if (weighted[size_t(lag)] > weighted[size_t(best)])
            best = lag;
    if (weighted[size_t(best)] <= 0.0)
        return 0.0;
    const double a = weighted[size_t(best - 1)], b = weighted[size_t(best)], c = weighted[size_t(best + 1)];
    const double denominator = a - 2.0 * b + c;
    const double shift = denominator < 0.0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
    return double(best) + shift;
}

/// Beat frames by dynamic programming: each beat's score is its onset plus the best earlier
/// beat's score less a penalty for a spacing off the period; the best path is traced back from
/// the last period of the envelope.
std::vector<int64_t> TrackBeats(const std::vector<float>& onset, double period)
{
    const int64_t count = int64_t(onset.size());
    constexpr double tightness = 100.0;
    std::vector<double> score(static_cast<size_t>(count));
    std::vector<int64_t> back(static_cast<size_t>(count), -1);
    const int64_t nearest = std::max<int64_t>(1, int64_t(std::lround(period / 2.0)));
    const int64_t farthest = std::max<int64_t>(nearest, int64_t(std::lround(period * 2.0)));
    for (int64_t t = 0; t < count; ++t) {
        double best = -1e300;
        int64_t from = -1;
        for (int64_t tau = t - farthest; tau <= t - nearest; ++tau) {
            if (tau < 0)
                continue;
            const double spacing = std::log(double(t - tau) / period);
            const double candidate = score[size_t(tau)] - tightness * spacing * spacing;
            if (candidate > best) {
                best = candidate;
                from = tau;
            }
        }
        score[size_t(t)] = onset[size_t(t)] + (from >= 0 ? std::max(best, 0.0) : 0.0);
        back[size_t(t)] = (from >= 0 && best > 0.0) ? from : -1;
    }
    int64_t end = -1;
    for (int64_t t = std::max<int64_t>(0, count - int64_t(std::ceil(period))); t < count; ++t)
        if (end < 0 || score[size_t(t)] > score[size_t(end)])
            end = t;
    std::vector<int64_t> beats;
    for (int64_t t = end; t >= 0; t = back[size_t(t)])
        beats.push_back(t);
    std::reverse(beats.begin(), beats.end());
    return beats;
}

/// A beat at the frame placed on the sharpest rise of the attack envelope near the frame's
/// middle; the middle itself when nothing rises there.
int64_t PlaceBeat(int64_t frame, const std::vector<float>& attack)
{
    const int64_t middle = frame * kHop + kFrameSize / 2;
    const int64_t centre = middle / kEnvelopeBin;
    const int64_t reach = (kHop + kFrameSize / 4) / kEnvelopeBin;
    constexpr int64_t width = 4;
    const int64_t count = int64_t(attack.size());
    double bestRise = 0.0;
    int64_t best = -1;
    for (int64_t k = centre - reach; k <= centre + reach; ++k) {
        if (k - width < 0 || k + width > count)
            continue;
        double after = 0.0, before = 0.0;
        for (int64_t j = 0; j < width; ++j) {
            after += attack[size_t(k + j)];
            before += attack[size_t(k - 1 - j)];
        }
        if (after - before > bestRise) {
            bestRise = after - before;
            best = k;
        }
    }
    return best >= 0 ? best * kEnvelopeBin : middle;
}

boost::intrusive_ptr<MusicRetargetData> Analyze(const zvaudiofilterhost::OfflineFormat& format,
                                                const zvaudiofilterhost::OfflineSource& source, bool& failed)
{
    failed = false;
    Spectra spectra;
    if (!ComputeSpectra(format, source, spectra)) {
        failed = true;
        return nullptr;
    }
    boost::intrusive_ptr<MusicRetargetData> data(new MusicRetargetData(false));
    const double frameRate = double(format.sampleRate) / kHop;
    const std::vector<float> onset = OnsetEnvelope(spectra.flux);
    const double period = onset.empty() ? 0.0 : EstimatePeriod(onset, frameRate);
    std::vector<Beat> beats;
    if (period > 0.0) {
        int64_t lastPosition = -1;
        for (const int64_t frame : TrackBeats(onset, period)) {
            const int64_t position = std::min(PlaceBeat(frame, spectra.attack), format.inputLength - 1);
            if (position <= lastPosition)
                continue;
            Beat beat;
            beat.position = position;
            beats.push_back(beat);
            lastPosition = position;
        }
    }
    // Each beat's features: the mean over the frames centred from it to the next beat.
    for (size_t i = 0; i < beats.size(); ++i) {
        const int64_t from = beats[i].position;
        const int64_t to = i + 1 < beats.size() ? beats[i + 1].position : format.inputLength;
        int64_t frames = 0;
        for (size_t f = 0; f < spectra.frames.size(); ++f) {
            const int64_t centre = int64_t(f) * kHop + kFrameSize / 2;
            if (centre < from || centre >= to)
                continue;
            for (int c = 0; c < MusicRetargetData::kChromaBins; ++c)
                beats[i].chroma[c] += spectra.frames[f].chroma[c];
            for (int c = 0; c < MusicRetargetData::kTimbreCoefficients; ++c)
                beats[i].timbre[c] += spectra.frames[f].timbre[c];
            ++frames;
        }
        float largest = 0.0f;
        for (float v : beats[i].chroma)
            largest = std::max(largest, v);
        for (float& v : beats[i].chroma)
            v = largest > 0.0f ? v / largest : 0.0f;
        for (float& v : beats[i].timbre)
            v = frames ? v / float(frames) : 0.0f;
    }
    const double tempo = period > 0.0 ? 60.0 * frameRate / period : 0.0;
    const bool valid = beats.size() >= MusicRetargetData::kMinimumBeats;
    data->SetAnalysis(format.sampleRate, format.inputLength, tempo, std::move(beats));
    data->SetValid(valid);
    return data;
}

// ---- search -------------------------------------------------------------------------------------

struct SearchSettings {
    double target = 0.0; // seconds
    double slack = 0.0;
    bool startAtBeginning = true;
    bool endAtEnd = true;
    int64_t minimumLoop = 8;
    double timbreWeight = 1.0;
    double chromaWeight = 1.0;
    double rangeStart = 0.0; // seconds
    double rangeLength = 0.0;
};

double Distance(const float* a, const float* b, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += double(a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

/// The arrangement of beat-aligned units of the source range lasting within the slack of the
/// target, with the cheapest jumps: a jump from the end of unit i to the start of unit j costs
/// how unlike unit i + 1 is to unit j and unit i to unit j - 1, and every run of units lasts at
/// least the minimum loop. Empty when none fits.
std::shared_ptr<MusicRetargetResults> Search(const MusicRetargetData& data, const SearchSettings& settings,
                                             const std::function<bool()>& cancelled)
{
    const int64_t rate = data.GetSampleRate();
    const std::vector<Beat>& beats = data.GetBeats();
    if (rate <= 0 || beats.empty() || !(settings.target > 0.0))
        return nullptr;
    int64_t rangeStart = std::clamp<int64_t>(int64_t(settings.rangeStart * double(rate)), 0, data.GetLength());
    int64_t rangeEnd = settings.rangeLength > 0.0 ? rangeStart + int64_t(settings.rangeLength * double(rate))
                                                  : data.GetLength();
    rangeEnd = std::clamp(rangeEnd, rangeStart, data.GetLength());

    // Boundaries: the range's start, the beats inside it, its end. `onBeat` marks those a jump may use.
    std::vector<int64_t> bounds{rangeStart};
    std::vector<bool> onBeat{false};
    std::vector<int> feature; // the beat whose features describe the unit starting at each bound
    int firstInside = -1;
    for (size_t i = 0; i < beats.size(); ++i) {
        if (beats[i].position == rangeStart)
            onBeat[0] = true;
        if (beats[i].position > rangeStart && beats[i].position < rangeEnd) {
            if (firstInside < 0)
                firstInside = int(i);
            bounds.push_back(beats[i].position);
            onBeat.push_back(true);
        }
    }
    bounds.push_back(rangeEnd);
    onBeat.push_back(false);
    const int64_t units = int64_t(bounds.size()) - 1;
    if (units < 1)
        return nullptr;
    {
        size_t b = 0;
        for (int64_t u = 0; u < units; ++u) {
            while (b + 1 < beats.size() && beats[b + 1].position <= bounds[size_t(u)])
                ++b;
            feature.push_back(int(beats[b].position <= bounds[size_t(u)] ? b : size_t(std::max(firstInside, 0))));
        }
    }
    const int64_t loop = std::max<int64_t>(1, settings.minimumLoop);
    std::vector<int64_t> duration(static_cast<size_t>(units));
    int64_t shortest = std::numeric_limits<int64_t>::max();
    for (int64_t u = 0; u < units; ++u) {
        duration[size_t(u)] = bounds[size_t(u) + 1] - bounds[size_t(u)];
        shortest = std::min(shortest, std::max<int64_t>(1, duration[size_t(u)]));
    }
    // Sums of `loop` units from each unit on: what a jump plays before the next may come.
    std::vector<int64_t> run(static_cast<size_t>(units), -1);
    for (int64_t u = 0; u + loop <= units; ++u)
        run[size_t(u)] = std::accumulate(duration.begin() + u, duration.begin() + u + loop, int64_t(0));

    // Unlikeness of two units, each feature scaled by its mean between neighbours.
    double timbreScale = 0.0, chromaScale = 0.0;
    for (int64_t u = 0; u + 1 < units; ++u) {
        const Beat& a = beats[size_t(feature[size_t(u)])];
        const Beat& b = beats[size_t(feature[size_t(u) + 1])];
        timbreScale += Distance(a.timbre, b.timbre, MusicRetargetData::kTimbreCoefficients);
        chromaScale += Distance(a.chroma, b.chroma, MusicRetargetData::kChromaBins);
    }
    timbreScale = units > 1 && timbreScale > 0.0 ? timbreScale / double(units - 1) : 1.0;
    chromaScale = units > 1 && chromaScale > 0.0 ? chromaScale / double(units - 1) : 1.0;
    const auto unlike = [&](int64_t a, int64_t b) {
        const Beat& x = beats[size_t(feature[size_t(a)])];
        const Beat& y = beats[size_t(feature[size_t(b)])];
        return settings.timbreWeight * Distance(x.timbre, y.timbre, MusicRetargetData::kTimbreCoefficients) /
                   timbreScale +
               settings.chromaWeight * Distance(x.chroma, y.chroma, MusicRetargetData::kChromaBins) / chromaScale;
    };
    constexpr double jumpPenalty = 0.1;
    // jumpCost[i * units + j]: from the end of unit i to the start of unit j (both on beats).
    std::vector<float> jumpCost(static_cast<size_t>(units * units), std::numeric_limits<float>::infinity());
    for (int64_t i = 0; i + 1 < units; ++i) {
        if (!onBeat[size_t(i) + 1])
            continue;
        for (int64_t j = 1; j < units; ++j)
            if (j != i + 1 && onBeat[size_t(j)] && run[size_t(j)] >= 0)
                jumpCost[size_t(i * units + j)] = float(unlike(i + 1, j) + unlike(i, j - 1) + jumpPenalty);
    }

    const double targetSamples = settings.target * double(rate);
    const double slackSamples = std::max(0.0, settings.slack) * double(rate);
    const int64_t most = int64_t((targetSamples + slackSamples) / double(shortest)) + 1;
    if (most < 1 || double(most) * double(units) > 4.0e7)
        return nullptr;
    constexpr float none = std::numeric_limits<float>::infinity();
    // State (k, u): unit u played as the k-th unit. Each holds its cost, length so far and where it came from.
    std::vector<float> cost(size_t((most + 1) * units), none);
    std::vector<int64_t> played(size_t((most + 1) * units), 0);
    std::vector<int32_t> from(size_t((most + 1) * units), -1);
    const auto at = [units](int64_t k, int64_t u) { return size_t(k * units + u); };
    for (int64_t s = 0; s < units; ++s) {
        if (s > 0 && (settings.startAtBeginning || !onBeat[size_t(s)]))
            continue;
        if (run[size_t(s)] < 0 || loop > most)
            continue;
        const size_t state = at(loop, s + loop - 1);
        if (cost[state] > 0.0f) {
            cost[state] = 0.0f;
            played[state] = run[size_t(s)];
            from[state] = -1;
        }
    }
    const auto relax = [&](int64_t k, int64_t u, float c, int64_t length, int32_t previous) {
        const size_t state = at(k, u);
        if (c < cost[state]) {
            cost[state] = c;
            played[state] = length;
            from[state] = previous;
        }
    };
    for (int64_t k = 1; k <= most; ++k) {
        if (cancelled && (k & 15) == 0 && cancelled())
            return nullptr;
        for (int64_t u = 0; u < units; ++u) {
            const size_t state = at(k, u);
            if (cost[state] == none || double(played[state]) > targetSamples + slackSamples)
                continue;
            if (u + 1 < units && k + 1 <= most)
                relax(k + 1, u + 1, cost[state], played[state] + duration[size_t(u) + 1], int32_t(u));
        }
        if (k + loop > most)
            continue;
        for (int64_t j = 1; j < units; ++j) {
            if (!onBeat[size_t(j)] || run[size_t(j)] < 0)
                continue;
            float best = none;
            int64_t bestFrom = -1;
            for (int64_t u = 0; u + 1 < units; ++u) {
                const size_t state = at(k, u);
                if (cost[state] == none)
                    continue;
                const float c = cost[state] + jumpCost[size_t(u * units + j)];
                if (c < best) {
                    best = c;
                    bestFrom = u;
                }
            }
            if (bestFrom >= 0 && double(played[at(k, bestFrom)]) <= targetSamples + slackSamples)
                relax(k + loop, j + loop - 1, best, played[at(k, bestFrom)] + run[size_t(j)],
                      int32_t(units + bestFrom)); // above `units`: came by a jump
        }
    }

    // The cheapest end within the slack, a length nearer the target breaking near ties.
    double bestScore = std::numeric_limits<double>::infinity();
    int64_t endK = -1, endU = -1;
    for (int64_t k = 1; k <= most; ++k)
        for (int64_t u = 0; u < units; ++u) {
            const size_t state = at(k, u);
            if (cost[state] == none)
                continue;
            if (settings.endAtEnd ? u != units - 1 : (u != units - 1 && !onBeat[size_t(u) + 1]))
                continue;
            const double miss = std::abs(double(played[state]) - targetSamples);
            if (miss > slackSamples)
                continue;
            const double score = double(cost[state]) + 0.05 * miss / double(rate);
            if (score < bestScore) {
                bestScore = score;
                endK = k;
                endU = u;
            }
        }
    if (endK < 0)
        return nullptr;
    // Back through the states: each gives the first unit of its run and the state before.
    std::vector<std::pair<int64_t, int64_t>> runs; // first and last unit
    int64_t k = endK, u = endU, last = endU;
    while (true) {
        const int32_t previous = from[at(k, u)];
        if (previous < 0) { // the start run
            runs.emplace_back(u - loop + 1, last);
            break;
        }
        if (previous >= units) { // reached by a jump: the run of `loop` units began at u - loop + 1
            runs.emplace_back(u - loop + 1, last);
            k -= loop;
            u = previous - units;
            last = u;
        } else {
            k -= 1;
            u = previous;
        }
    }
    std::reverse(runs.begin(), runs.end());
    std::vector<MusicRetargetResults::Segment> segments;
    for (const auto& [first, end] : runs) {
        const int64_t start = bounds[size_t(first)];
        const int64_t beat = duration[size_t(first)];
        segments.push_back({Rational(start, rate), Rational(bounds[size_t(end) + 1] - start, rate),
                            Rational(beat, rate * kCrossfadeDivisor)});
    }
    return std::make_shared<MusicRetargetResults>(std::move(segments));
}

// ---- render -------------------------------------------------------------------------------------

/// Seconds as samples at the rate, truncated.
int64_t ToSamples(const Rational& seconds, int64_t rate)
{
    return seconds.numerator() * rate / seconds.denominator();
}

/// Writes the segments one after the other, each joined to the one before by a crossfade of its
/// crossfade length, half on each side of their boundary. The crossfade's law follows how alike its
/// two sides are: sides that are the same sound (a beat joined to the same beat) are joined at
/// equal gain, unrelated ones at equal power, those between by the law that keeps the sum's power
/// that of either side, so that a join is never louder than what it joins.
class RemixRender final : public zvaudiofilterhost::OfflineProcess {
public:
    RemixRender(const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source,
                const MusicRetargetResults& results)
        : source_(std::move(source)), channels_(format.channelCount), inputLength_(format.inputLength)
    {
        const int64_t rate = format.sampleRate;
        Rational at(0);
        for (const MusicRetargetResults::Segment& segment : results.GetSegments()) {
            Piece piece;
            piece.sourceStart = ToSamples(segment.sourceStart, rate);
            piece.outputStart = ToSamples(at, rate);
            piece.half = pieces_.empty() ? 0 : std::max<int64_t>(0, ToSamples(segment.crossfade, rate) / 2);
            at += segment.duration;
            pieces_.push_back(piece);
        }
        length_ = ToSamples(at, rate);
        for (size_t i = 0; i < pieces_.size(); ++i) {
            const int64_t end = i + 1 < pieces_.size() ? pieces_[i + 1].outputStart : length_;
            pieces_[i].length = end - pieces_[i].outputStart;
        }
        // A crossfade never reaches past the middle of either side.
        for (size_t i = 1; i < pieces_.size(); ++i) {
            pieces_[i].half = std::min({pieces_[i].half, pieces_[i].length / 2, pieces_[i - 1].length / 2});
            pieces_[i].likeness = Likeness(pieces_[i - 1], pieces_[i]);
        }
    }

    int64_t GetOutputLength() const override { return length_; }

    int64_t Render(float* const* channels, int64_t capacity) override
    {
        if (position_ >= length_ || capacity <= 0)
            return 0;
        while (piece_ + 1 < pieces_.size() && pieces_[piece_ + 1].outputStart <= position_)
            ++piece_;
        const Piece& current = pieces_[piece_];
        const int64_t count = std::min(capacity, current.outputStart + current.length - position_);
        const int64_t offset = position_ - current.outputStart;
        if (!ReadSpan(source_, inputLength_, channels_, current.sourceStart + offset, count, main_))
            return -1;
        for (int c = 0; c < channels_; ++c)
            std::copy(main_[size_t(c)].begin(), main_[size_t(c)].end(), channels[c]);
        // The end of the previous segment fading out over the start of this one.
        if (piece_ > 0 && offset < current.half) {
            const Piece& previous = pieces_[piece_ - 1];
            const int64_t n = std::min(count, current.half - offset);
            if (!ReadSpan(source_, inputLength_, channels_, previous.sourceStart + (position_ - previous.outputStart), n,
                          other_))
                return -1;
            Mix(channels, 0, n, position_ - (current.outputStart - current.half), current.half, current.likeness, true);
        }
        // This one fading out over the start of the next.
        if (piece_ + 1 < pieces_.size()) {
            const Piece& next = pieces_[piece_ + 1];
            const int64_t fadeFrom = next.outputStart - next.half;
            const int64_t first = std::max(position_, fadeFrom);
            const int64_t n = position_ + count - first;
            if (next.half > 0 && n > 0) {
                if (!ReadSpan(source_, inputLength_, channels_, next.sourceStart + (first - next.outputStart), n, other_))
                    return -1;
                Mix(channels, first - position_, n, first - fadeFrom, next.half, next.likeness, false);
            }
        }
        position_ += count;
        return count;
    }

private:
    struct Piece {
        int64_t sourceStart = 0;
        int64_t outputStart = 0;
        int64_t length = 0;
        int64_t half = 0; // half the crossfade into it, in samples
        double likeness = 0; // of the two sides of that crossfade, from 0 to 1
    };

    /// How alike the two sides of the crossfade into `next` are over its length: their
    /// correlation, all channels together; 0 for sides that are opposed, silent or unreadable.
    double Likeness(const Piece& previous, const Piece& next)
    {
        if (next.half <= 0)
            return 0;
        const int64_t from = next.outputStart - next.half, n = 2 * next.half;
        if (!ReadSpan(source_, inputLength_, channels_, previous.sourceStart + (from - previous.outputStart), n, main_) ||
            !ReadSpan(source_, inputLength_, channels_, next.sourceStart + (from - next.outputStart), n, other_))
            return 0;
        double both = 0, out = 0, in = 0;
        for (int c = 0; c < channels_; ++c)
            for (int64_t i = 0; i < n; ++i) {
                const double a = main_[size_t(c)][size_t(i)], b = other_[size_t(c)][size_t(i)];
                both += a * b, out += a * a, in += b * b;
            }
        return out > 0 && in > 0 ? std::clamp(both / std::sqrt(out * in), 0.0, 1.0) : 0.0;
    }

    /// Mixes other_ into channels from `at` on, `n` samples, `into` samples into a crossfade of
    /// 2 × `half` whose sides are `likeness` alike: other_ is the side fading out when
    /// `otherFadesOut`, else the one fading in. The equal-power gains, divided by the power their
    /// sum has for sides that alike: unrelated sides keep them, the same sound takes gains that
    /// add up to 1.
    void Mix(float* const* channels, int64_t at, int64_t n, int64_t into, int64_t half, double likeness,
             bool otherFadesOut)
    {
        for (int64_t i = 0; i < n; ++i) {
            const double t = (double(into + i) + 0.5) / double(2 * half);
            const double in = std::sin(t * kTwoPi / 4.0), out = std::cos(t * kTwoPi / 4.0);
            const double power = std::sqrt(1.0 + 2.0 * likeness * in * out);
            const float fadeIn = float(in / power);
            const float fadeOut = float(out / power);
            for (int c = 0; c < channels_; ++c) {
                float& out = channels[c][at + i];
                const float other = other_[size_t(c)][size_t(i)];
                out = otherFadesOut ? other * fadeOut + out * fadeIn : out * fadeOut + other * fadeIn;
            }
        }
    }

    zvaudiofilterhost::OfflineSource source_;
    int channels_;
    int64_t inputLength_;
    std::vector<Piece> pieces_;
    int64_t length_ = 0;
    int64_t position_ = 0;
    size_t piece_ = 0;
    std::vector<std::vector<float>> main_, other_;
};

/// The analysis gives no audio: its result is the data it leaves on the filter.
class NoOutput final : public zvaudiofilterhost::OfflineProcess {
public:
    int64_t GetOutputLength() const override { return 0; }
    int64_t Render(float* const*, int64_t) override { return 0; }
};

} // namespace

MusicRetargetResults::Rational MusicRetargetResults::GetDuration() const
{
    Rational total(0);
    for (const Segment& segment : segments_)
        total += segment.duration;
    return total;
}

void MusicRetargetResults::RemapTime(const Rational& sourceTime, std::vector<Rational>& out) const
{
    out.clear();
    Rational at(0);
    for (const Segment& segment : segments_) {
        if (segment.sourceStart <= sourceTime && sourceTime < segment.sourceStart + segment.duration)
            out.push_back(at + (sourceTime - segment.sourceStart));
        at += segment.duration;
    }
}

// ---- the analysis record ------------------------------------------------------------------------

void MusicRetargetData::SetAnalysis(int sampleRate, int64_t length, double tempo, std::vector<Beat> beats)
{
    sampleRate_ = sampleRate;
    length_ = length;
    tempo_ = tempo;
    beats_ = std::move(beats);
}

namespace {

constexpr char kDataMagic[] = "MRD1";
constexpr size_t kHeaderBytes = 4 + 1 + 4 + 8 + 8 + 4; // magic, validity, rate, length, tempo, beat count
constexpr size_t kBeatBytes = 8 + 4 * (MusicRetargetData::kChromaBins + MusicRetargetData::kTimbreCoefficients);

template <typename T>
void Put(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

template <typename T>
T Take(const std::string& bytes, size_t& at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

} // namespace

std::string MusicRetargetData::Serialize() const
{
    std::string bytes(kDataMagic, 4);
    Put<uint8_t>(bytes, valid_ ? 1 : 0);
    Put<int32_t>(bytes, sampleRate_);
    Put<int64_t>(bytes, length_);
    Put<double>(bytes, tempo_);
    Put<uint32_t>(bytes, uint32_t(beats_.size()));
    for (const Beat& beat : beats_) {
        Put<int64_t>(bytes, beat.position);
        for (float v : beat.chroma)
            Put<float>(bytes, v);
        for (float v : beat.timbre)
            Put<float>(bytes, v);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

boost::intrusive_ptr<MusicRetargetData> MusicRetargetData::Deserialize(const std::string& text)
{
    if (text.size() % 2 != 0 || text.size() / 2 < kHeaderBytes)
        return nullptr;
    std::string bytes(text.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        int value = 0;
        for (int half = 0; half < 2; ++half) {
            const char c = text[2 * i + size_t(half)];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                return nullptr;
            value = value * 16 + digit;
        }
        bytes[i] = char(value);
    }
    if (bytes.compare(0, 4, kDataMagic, 4) != 0)
        return nullptr;
    size_t at = 4;
    const uint8_t valid = Take<uint8_t>(bytes, at);
    const int32_t rate = Take<int32_t>(bytes, at);
    const int64_t length = Take<int64_t>(bytes, at);
    const double tempo = Take<double>(bytes, at);
    const uint32_t count = Take<uint32_t>(bytes, at);
    if (valid > 1 || rate <= 0 || !zvcore::utility::IsFileTimeFromZero(length) || !std::isfinite(tempo) ||
        (bytes.size() - at) / kBeatBytes != count ||
        (bytes.size() - at) % kBeatBytes != 0)
        return nullptr;
    std::vector<Beat> beats(count);
    int64_t last = -1;
    for (Beat& beat : beats) {
        beat.position = Take<int64_t>(bytes, at);
        // Beats lie inside the analysed range, in order: a search indexes by them.
        if (beat.position <= last || beat.position >= length)
            return nullptr;
        last = beat.position;
        for (float& v : beat.chroma)
            v = Take<float>(bytes, at);
        for (float& v : beat.timbre)
            v = Take<float>(bytes, at);
        for (float v : beat.chroma)
            if (!std::isfinite(v))
                return nullptr;
        for (float v : beat.timbre)
            if (!std::isfinite(v))
                return nullptr;
    }
    boost::intrusive_ptr<MusicRetargetData> data(new MusicRetargetData(valid == 1));
    data->SetAnalysis(rate, length, tempo, std::move(beats));
    return data;
}

// ---- the filter ---------------------------------------------------------------------------------

MusicRetarget::MusicRetarget() : AudioFilter(Descriptor()) {}

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> MusicRetarget::Clone() const { return new MusicRetarget(*this); }

bool MusicRetarget::IsOfflineProcess() const { return true; }

bool MusicRetarget::CanChangeDuration() const { return true; }

void MusicRetarget::SetRetargetData(const boost::intrusive_ptr<MusicRetargetData>& data)
{
    std::lock_guard<std::mutex> lock(records_->lock);
    records_->data = data;
}

boost::intrusive_ptr<MusicRetargetData> MusicRetarget::GetRetargetData() const
{
    std::lock_guard<std::mutex> lock(records_->lock);
    return records_->data;
}

void MusicRetarget::SetRetargetResults(const std::shared_ptr<MusicRetargetResults>& results)
{
    std::lock_guard<std::mutex> lock(records_->lock);
    records_->results = results;
}

std::shared_ptr<MusicRetargetResults> MusicRetarget::GetRetargetResults() const
{
    std::lock_guard<std::mutex> lock(records_->lock);
    return records_->results;
}

std::unique_ptr<zvaudiofilterhost::OfflineProcess>
MusicRetarget::CreateOfflineProcess(const zvaudiofilterhost::OfflineFormat& format,
                                    zvaudiofilterhost::OfflineSource source) const
{
    if (format.sampleRate <= 0 || format.channelCount <= 0 || format.inputLength < 0 || !source)
        return nullptr;
    if (Value(5) >= 0.5) {
        bool failed = false;
        const boost::intrusive_ptr<MusicRetargetData> data = Analyze(format, source, failed);
        if (failed) {
            // Cancelled (the caller sees its own cancel) or the source could not be read.
            if (format.cancelled && format.cancelled())
                return std::make_unique<NoOutput>();
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(records_->lock);
        records_->data = data;
        return std::make_unique<NoOutput>();
    }
    std::shared_ptr<MusicRetargetResults> results;
    if (Value(11) >= 0.5) {
        results = GetRetargetResults();
    } else {
        const boost::intrusive_ptr<MusicRetargetData> data = GetRetargetData();
        if (!data || !data->IsValid() || data->GetSampleRate() != format.sampleRate)
            return nullptr;
        SearchSettings settings;
        settings.target = Value(0);
        settings.slack = Value(1);
        settings.startAtBeginning = Value(2) >= 0.5;
        settings.endAtEnd = Value(3) >= 0.5;
        settings.minimumLoop = int64_t(std::lround(Value(6)));
        settings.timbreWeight = Value(7);
        settings.chromaWeight = Value(8);
        settings.rangeStart = Value(9);
        settings.rangeLength = Value(10);
        results = Search(*data, settings, format.cancelled);
        if (!results && format.cancelled && format.cancelled())
            return std::make_unique<NoOutput>();
        if (results) {
            std::lock_guard<std::mutex> lock(records_->lock);
            records_->results = results;
        }
    }
    if (!results || results->Empty())
        return nullptr;
    return std::make_unique<RemixRender>(format, std::move(source), *results);
}

} // namespace hvc::components
