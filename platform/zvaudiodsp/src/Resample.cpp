/*
 * Adapts the streaming Resampler to a block interface whose output keeps pace with its input. The
 * setters only record options; Initialize builds the resampler from them, and Process then
 * converts block by block. To cover the resampler's uneven delivery, the output begins with
 * silence as long as a measured lag, which is also the reported latency. That lag depends on the
 * options alone and is cached until one of them changes.
 */
#include "zvaudiodsp/Resample.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "zvaudiodsp/Resampler.h"

namespace dsp {

namespace {

struct Options {
    int inputRate = 0;
    int outputRate = 0;
    int order = 192;
    double noiseFloor = 120.0;
    double nyquistShift = 0.5;
};

bool Valid(const Options& o)
{
    return IsResamplingServed(o.inputRate, o.outputRate) && o.order >= Resample::kMinFilterOrder &&
           o.order <= Resample::kMaxFilterOrder && std::isfinite(o.noiseFloor) && std::isfinite(o.nyquistShift);
}

// The noise floor picks the quality and a short filter order caps it: the default floor of 120
// gives 50 at order 192, but 40 at order 100.
ResamplerSettings SettingsOf(const Options& o)
{
    ResamplerSettings settings;
    settings.inputRate = o.inputRate;
    settings.outputRate = o.outputRate;
    double quality = o.noiseFloor < 80.0    ? 20.0
                     : o.noiseFloor < 110.0 ? 40.0
                     : o.noiseFloor < 135.0 ? 50.0
                     : o.noiseFloor < 160.0 ? 75.0
                                            : 100.0;
    if (o.order < 64)
        quality = std::min(quality, 20.0);
    else if (o.order < 128)
        quality = std::min(quality, 40.0);
    settings.quality = quality;
    settings.prePostFilter = o.nyquistShift <= 0.5;
    return settings;
}

// The most the Resampler's streamed output falls behind what its input is worth: fed silence in
// small pieces until well past its filter, the largest shortfall seen, plus what one piece is
// worth (a stream fed at other points falls behind at most that much more).
int64_t StreamLag(const ResamplerSettings& settings)
{
    if (settings.inputRate == settings.outputRate)
        return 0;
    const double ratio = double(settings.outputRate) / double(settings.inputRate);
    // Each piece is worth at least 64 output samples even when the rate falls: 48000 to 44100 Hz
    // gives pieces of 128 input samples.
    const size_t piece = size_t(64.0 * std::max(1.0, std::ceil(1.0 / ratio)));
    const std::vector<float> silence(piece, 0.0f);
    Resampler resampler(settings);
    int64_t fed = 0, made = 0, worst = 0;
    constexpr int64_t kEnough = 1 << 16, kLongest = 1 << 22;
    // Runs for at least 65536 output samples and eight times the worst shortfall, so the start-up
    // delay is well past; the upper limit ends the loop if the shortfall keeps growing.
    while (made < std::max(kEnough, 8 * worst) && made < kLongest) {
        made += int64_t(resampler.Process(silence).size());
        fed += int64_t(piece);
        worst = std::max(worst, GetResampledLength(fed, settings.inputRate, settings.outputRate) - made);
    }
    return worst + int64_t(std::ceil(double(piece) * ratio)) + 2;
}

} // namespace

struct Resample::Impl {
    Options options;
    // The lag of the options it was measured for.
    mutable std::optional<int64_t> lag;
    // Holds a value only after a successful Initialize and until Deinitialize.
    std::optional<Resampler> resampler;
    int64_t inputCount = 0;
    int64_t produced = 0;
    // Leading silence still to be handed out.
    int64_t silenceLeft = 0;

    void Changed() { lag.reset(); }

    // The first call after an option changes runs a whole trial conversion, and even const getters
    // such as GetLatency can trigger it. Later calls return the cached value.
    int64_t Lag() const
    {
        if (!Valid(options))
            return 0;
        if (!lag) {
            try {
                lag = StreamLag(SettingsOf(options));
            } catch (const std::exception&) {
                return 0; // the resampler cannot be made: Initialize refuses too
            }
        }
        return *lag;
    }
};

Resample::Resample() : impl_(std::make_unique<Impl>()) {}

Resample::~Resample() = default;

void Resample::SetSampleRates(int inputRate, int outputRate)
{
    impl_->options.inputRate = inputRate;
    impl_->options.outputRate = outputRate;
    impl_->Changed();
}

void Resample::SetFilterOrder(int order)
{
    impl_->options.order = order;
    impl_->Changed();
}

void Resample::SetNoiseFloor(double dB)
{
    impl_->options.noiseFloor = dB;
    impl_->Changed();
}

void Resample::SetNyquistShift(double shift)
{
    impl_->options.nyquistShift = shift;
    impl_->Changed();
}

int Resample::GetOutputBufferSize(int frames) const
{
    const Options& o = impl_->options;
    if (frames < 0 || !Valid(o))
        return 0;
    // The lag is added because a call may also hand out what earlier calls fell short by.
    const double bound = std::ceil(double(frames) * double(o.outputRate) / double(o.inputRate)) + 2.0 +
                         double(impl_->Lag());
    return bound >= double(INT_MAX) ? INT_MAX : int(bound);
}

bool Resample::Initialize()
{
    Impl& d = *impl_;
    // Dropping the old resampler first means a failed call leaves the object uninitialized.
    d.resampler.reset();
    if (!Valid(d.options))
        return false;
    try {
        d.resampler.emplace(SettingsOf(d.options));
    } catch (const std::exception&) {
        return false;
    }
    d.inputCount = 0;
    d.produced = 0;
    d.silenceLeft = d.Lag();
    return true;
}

void Resample::Deinitialize(bool resetSettings)
{
    impl_->resampler.reset();
    if (resetSettings) {
        // The default rates are zero, which Valid rejects, so rates must be set again before the
        // next Initialize.
        impl_->options = Options();
        impl_->Changed();
    }
}

bool Resample::IsInitialized() const { return impl_->resampler.has_value(); }

int Resample::Process(const float* in, float* out, int frames)
{
    Impl& d = *impl_;
    if (!d.resampler || frames <= 0 || !in || !out)
        return 0;
    d.inputCount += frames;
    // Counting from the stream's start, not per block, keeps rounding from adding up. Any
    // shortfall stays in the difference and is made up by a later call.
    const int64_t due =
        std::min<int64_t>(GetResampledLength(d.inputCount, d.options.inputRate, d.options.outputRate) - d.produced,
                          GetOutputBufferSize(frames));
    // Silence goes out first and uses up part of what is due: with 441 samples due and a lag of
    // 300, the first block gets 300 zeros and asks the resampler for 141.
    int64_t n = std::clamp<int64_t>(d.silenceLeft, 0, std::max<int64_t>(due, 0));
    std::fill(out, out + n, 0.0f);
    d.silenceLeft -= n;
    // This call is needed even when no room is left, since it is what takes the input in; output
    // beyond the room waits inside the resampler.
    n += int64_t(d.resampler->Process(std::span<const float>(in, size_t(frames)),
                                      std::span<float>(out + n, size_t(std::max<int64_t>(due - n, 0)))));
    d.produced += n;
    return int(n);
}

// Counted in output samples and available before Initialize; it is 0 for equal rates or invalid
// options.
int Resample::GetLatency() const { return int(std::min<int64_t>(impl_->Lag(), INT_MAX)); }

} // namespace dsp
