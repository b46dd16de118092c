#include "zvaudiodsp/dnz/SpectralGate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zvaudiodsp/Fft.h"
#include "zvaudiodsp/Windows.h"

namespace dsp::dnz {

namespace {

constexpr int kHop = kFFTSize / 4;
constexpr int kLatency = kFFTSize - kHop;
constexpr float kTiny = 1e-20f;
constexpr double kPowerSmoothingMs = 30.0;

} // namespace

struct SpectralGate::Impl {
    bool valid = false;
    bool finished = false;
    SpectralGateSettings settings;
    int channels = 0;
    int rows = 0;
    std::vector<std::vector<float>> logModel; // per channel rows x kBins, natural log of power
    std::vector<float> window;
    double windowEnergy = 0.0;
    float floorGain = 1.0f;
    float thresholdFactor = 1.0f;
    float attack = 0.0f, release = 0.0f; // per-frame smoothing coefficients of the gains
    float smoothing = 0.0f;              // and of the power the gate looks at

    struct Channel {
        std::unique_ptr<fft::RealFft> fft;
        std::vector<float> input;  // samples from the start of the next frame on
        std::vector<float> output; // overlap-add accumulator from the next frame's start on
        std::vector<float> gain;   // smoothed gain per bin
        std::vector<float> logPower;
        std::vector<float> smoothedPower;
    };
    std::vector<Channel> state;
    int64_t fed = 0;     // input samples given
    int64_t emitted = 0; // output samples handed out
    int64_t leadIn = kLatency; // output before the range still to drop

    void Frame(size_t c)
    {
        Channel& ch = state[c];
        float* t = ch.fft->Time();
        for (int i = 0; i < kFFTSize; ++i)
            t[i] = ch.input[size_t(i)] * window[size_t(i)];
        ch.fft->Forward();
        std::complex<float>* s = ch.fft->Spectrum();
        const float scale = float(1.0 / windowEnergy);
        for (int k = 0; k < kBins; ++k)
            ch.logPower[size_t(k)] = std::log(std::norm(s[k]) * scale + kTiny);
        // The model row nearest in the median sense: bins where sound stands above the noise
        // pull the distance up for every row alike.
        int best = 0;
        double bestDistance = 0.0;
        for (int r = 0; r < rows; ++r) {
            const float* m = logModel[c].data() + size_t(r) * kBins;
            double distance = 0.0;
            for (int k = 0; k < kBins; ++k)
                distance += std::abs(ch.logPower[size_t(k)] - m[k]);
            if (r == 0 || distance < bestDistance) {
                best = r;
                bestDistance = distance;
            }
        }
        const float* m = logModel[c].data() + size_t(best) * kBins;
        const float logThreshold = std::log(thresholdFactor);
        // The gate looks at the power smoothed over neighbouring bins and a few frames: single
        // bins of noise leap above their mean too often to be taken for sound.
        for (int k = 0; k < kBins; ++k) {
            const float p = std::norm(s[k]) * scale;
            const float left = k > 0 ? std::norm(s[k - 1]) * scale : p;
            const float right = k + 1 < kBins ? std::norm(s[k + 1]) * scale : p;
            float& smoothed = ch.smoothedPower[size_t(k)];
            smoothed = smoothing * smoothed + (1.0f - smoothing) * (left + p + right) / 3.0f;
        }
        for (int k = 0; k < kBins; ++k) {
            const float level = std::log(ch.smoothedPower[size_t(k)] + kTiny);
            const float target = level >= m[k] + logThreshold ? 1.0f : floorGain;
            float& g = ch.gain[size_t(k)];
            const float coefficient = target > g ? attack : release;
            g = target + (g - target) * coefficient;
            s[k] *= g;
        }
        ch.fft->Inverse();
        // Hann analysis and synthesis at 75 % overlap add up to 1.5.
        const float norm = 1.0f / (float(kFFTSize) * 1.5f);
        for (int i = 0; i < kFFTSize; ++i)
            ch.output[size_t(i)] += t[i] * window[size_t(i)] * norm;
    }

    // Runs every frame whose input is complete and hands the finished samples to the sink.
    void Drain(const GateSink& sink, int64_t limit)
    {
        std::vector<std::vector<float>> ready(state.size());
        while (state[0].input.size() >= size_t(kFFTSize)) {
            for (size_t c = 0; c < state.size(); ++c) {
                Frame(c);
                Channel& ch = state[c];
                // The first hop of the accumulator no later frame touches.
                ready[c].insert(ready[c].end(), ch.output.begin(), ch.output.begin() + kHop);
                ch.output.erase(ch.output.begin(), ch.output.begin() + kHop);
                ch.output.resize(size_t(kFFTSize), 0.0f);
                ch.input.erase(ch.input.begin(), ch.input.begin() + kHop);
            }
        }
        // The frames start kLatency before the range: drop that lead-in, stop at the range's end.
        std::vector<const float*> pointers(state.size());
        const int64_t produced = int64_t(ready[0].size());
        int64_t skip = 0;
        if (leadIn > 0) {
            skip = std::min(leadIn, produced);
            leadIn -= skip;
        }
        const int64_t count = std::min(produced - skip, limit - emitted);
        if (count <= 0)
            return;
        for (size_t c = 0; c < state.size(); ++c)
            pointers[c] = ready[c].data() + skip;
        sink(pointers.data(), count);
        emitted += count;
    }

};

SpectralGate::SpectralGate(const SpectralGateSettings& settings, const float* const* modelData, int channelCount,
                           int64_t modelLength)
    : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    if (!modelData || channelCount <= 0 || channelCount > 256 || modelLength < kBins || modelLength % kBins != 0 ||
        modelLength / kBins > kMaxSpectra || settings.sampleRate <= 0 || !(settings.reductionDb >= 0.0) ||
        !std::isfinite(settings.thresholdDb) || !(settings.attackMs >= 0.0) || !(settings.releaseMs >= 0.0))
        return;
    for (int c = 0; c < channelCount; ++c)
        if (!modelData[c])
            return;
    d.settings = settings;
    d.channels = channelCount;
    d.rows = int(modelLength / kBins);
    for (int c = 0; c < channelCount; ++c) {
        std::vector<float> logs(static_cast<size_t>(modelLength));
        for (int64_t i = 0; i < modelLength; ++i)
            logs[size_t(i)] = std::log(std::max(0.0f, modelData[c][i]) + kTiny);
        d.logModel.push_back(std::move(logs));
    }
    d.window = MakeWindow(kWindow_Hann, kFFTSize);
    for (float w : d.window)
        d.windowEnergy += double(w) * w;
    d.floorGain = float(std::pow(10.0, -settings.reductionDb / 20.0));
    d.thresholdFactor = float(std::pow(10.0, settings.thresholdDb / 10.0));
    const double hopSeconds = double(kHop) / double(settings.sampleRate);
    auto coefficient = [&](double ms) { return ms <= 0.0 ? 0.0f : float(std::exp(-hopSeconds / (ms / 1000.0))); };
    d.attack = coefficient(settings.attackMs);
    d.release = coefficient(settings.releaseMs);
    d.smoothing = coefficient(kPowerSmoothingMs);
    d.state.resize(size_t(channelCount));
    for (auto& ch : d.state) {
        ch.fft = std::make_unique<fft::RealFft>(kFFTSize);
        ch.input.assign(size_t(kLatency), 0.0f); // frames start before the range
        ch.output.assign(size_t(kFFTSize), 0.0f);
        ch.gain.assign(size_t(kBins), 1.0f);
        ch.logPower.assign(size_t(kBins), 0.0f);
        ch.smoothedPower.assign(size_t(kBins), 0.0f);
    }
    d.valid = true;
}

SpectralGate::~SpectralGate() = default;

bool SpectralGate::IsValid() const
{
    return impl_->valid;
}

bool SpectralGate::Process(const float* const* channels, int64_t count, const GateSink& sink)
{
    Impl& d = *impl_;
    if (!d.valid || d.finished || !channels || count < 0 || !sink)
        return false;
    for (int c = 0; c < d.channels; ++c)
        if (!channels[c])
            return false;
    for (int c = 0; c < d.channels; ++c)
        d.state[size_t(c)].input.insert(d.state[size_t(c)].input.end(), channels[c], channels[c] + count);
    d.fed += count;
    d.Drain(sink, d.fed);
    return true;
}

bool SpectralGate::Finish(const GateSink& sink)
{
    Impl& d = *impl_;
    if (!d.valid || d.finished || !sink)
        return false;
    d.finished = true;
    // Silence after the range lets the last frames complete every sample of it.
    while (d.emitted < d.fed) {
        for (auto& ch : d.state)
            ch.input.resize(ch.input.size() + size_t(kHop), 0.0f);
        d.Drain(sink, d.fed);
    }
    return true;
}

} // namespace dsp::dnz
