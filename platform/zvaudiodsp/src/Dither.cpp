/*
 * Reduces float audio to a chosen bit depth, with optional dither and noise shaping, through one
 * reducer per channel. The setters only store values; Initialize checks them together and builds
 * the reducers from them, so most changes take effect at the next Initialize. Process then runs
 * each channel through its own reducer. The list of reducers doubles as the initialized flag:
 * Deinitialize or a failed Initialize empties it, and Process returns 0 from then on.
 */
#include "zvaudiodsp/Dither.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dsp {

namespace {

constexpr double kMaxStrength = 10.0;
constexpr double kStrengthStepDB = 4.0;
constexpr float kMaxSampleRate = 10'000'000.0f;

bool IsKnownDepth(int bits) { return bits == 0 || bits == 32 || (bits >= 2 && bits <= 24); }

} // namespace

Dither::Dither() = default;

Dither::~Dither() = default;

int Dither::SetNumChannels(int channels)
{
    channels_ = channels;
    return channels_;
}

void Dither::SetDitherToBits(int bits) { bits_ = bits; }

void Dither::SetDitheringType(DitherPDF pdf, DitherShaping shaping, DitherAdaptive adaptive)
{
    // A value of -1 keeps the stored setting, so one call can change just one of the three. Other
    // values are stored unchecked and judged in Initialize.
    if (int(pdf) != -1)
        pdf_ = int(pdf);
    if (int(shaping) != -1)
        shaping_ = int(shaping);
    if (int(adaptive) != -1)
        adaptive_ = int(adaptive);
}

void Dither::SetStrength(double strength) { strength_ = strength; }

void Dither::SetSampleRate(float sampleRate) { sampleRate_ = sampleRate; }

void Dither::SetDitherAmount(double amount) { amount_ = amount; }

double Dither::GetDitherAmount() const { return amount_; }

void Dither::SetSymmetric(int symmetric) { symmetric_ = symmetric; }

bool Dither::Initialize()
{
    // Cleared before the checks, so a refused setting leaves the object uninitialized instead of
    // running on the old reducers.
    reducers_.clear();
    if (channels_ < 1 || channels_ > kMaxChannels || !IsKnownDepth(bits_))
        return false;
    if (pdf_ < kDitherPDF_Rectangular || pdf_ > kDitherPDF_Gaussian || shaping_ < kDitherShaping_None ||
        shaping_ > kDitherShaping_Heavy || (adaptive_ != kDitherAdaptive_Off && adaptive_ != kDitherAdaptive_On))
        return false;
    // The test is negated so that NaN, which fails both comparisons, is refused too.
    if (!(amount_ >= 0.0 && amount_ <= kMaxDitherScale))
        return false;
    const bool shaped = shaping_ != kDitherShaping_None;
    const bool rated = sampleRate_ >= 1.0f && sampleRate_ <= kMaxSampleRate;
    // Rate and strength matter only with shaping. Without it an unusable rate is accepted and
    // passed on as 0.
    if (shaped && (!rated || !(strength_ >= 0.0 && strength_ <= kMaxStrength)))
        return false;

    DepthReductionSettings settings;
    settings.bitDepth = bits_;
    settings.dither = amount_ > 0.0;
    settings.pdf = DitherPDF(pdf_);
    settings.ditherScale = amount_;
    settings.shaping = DitherShaping(shaping_);
    settings.sampleRate = rated ? int(sampleRate_) : 0;
    settings.strengthDB = shaped ? strength_ * kStrengthStepDB : 0.0;
    // Below 44.4 kHz the crossover moves down with the rate, so it stays inside the band.
    settings.crossoverHz = std::min(16000.0, 0.36 * double(settings.sampleRate));
    // Adaptive: the dither stops in digital silence after 50 ms of it (at 44.1 kHz without a rate).
    const int64_t hold = settings.sampleRate > 0 ? std::max(1, settings.sampleRate / 20) : 2205;
    // At 48 kHz the hold is 48000 / 20 = 2400 samples. With adaptive off it is -1.
    settings.silenceHold = adaptive_ == kDitherAdaptive_On ? hold : -1;
    try {
        reducers_.reserve(size_t(channels_));
        for (int c = 0; c < channels_; ++c) {
            // Seeds run 1, 2, 3 and so on by channel, and are the same at every Initialize.
            settings.seed = uint64_t(c) + 1;
            reducers_.emplace_back(settings);
        }
    } catch (const std::invalid_argument&) {
        // A throw part way leaves the earlier channels' reducers in the list, which would make
        // IsInitialized true.
        reducers_.clear();
        return false;
    }
    return true;
}

void Dither::Deinitialize() { reducers_.clear(); }

bool Dither::IsInitialized() const { return !reducers_.empty(); }

int Dither::Process(const float* const* in, float* const* out, int frames)
{
    if (reducers_.empty() || frames < 0 || !in || !out)
        return 0;
    // For 16 bits the floor is -(1 - 2^-15), about -0.99997, one step above -1. Other cases keep
    // -1, which skips the clamping loop below.
    const float lowest = symmetric_ != 0 && bits_ >= 2 && bits_ <= 24 ? -(1.0f - std::ldexp(1.0f, 1 - bits_)) : -1.0f;
    for (size_t c = 0; c < reducers_.size(); ++c) {
        reducers_[c].Process(in[c], out[c], size_t(frames));
        if (lowest > -1.0f)
            for (int i = 0; i < frames; ++i)
                out[c][i] = std::max(out[c][i], lowest);
    }
    return frames;
}

} // namespace dsp
