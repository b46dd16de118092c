#pragma once
// Sample-rate conversion of one channel, streamed: chunks in, chunks out. The output is aligned
// with the input (no filter delay) and, once finished, exactly GetResampledLength samples long.

#include <cstdint>
#include <memory>
#include <span>

namespace dsp {

struct ResamplerSettings {
    int inputRate = 0;
    int outputRate = 0;
    /// 0 (fastest) to 100 (best); 50 is the high-quality filter, 100 the very-high-quality one.
    double quality = 50.0;
    /// On: the filter keeps all aliasing and imaging out, its passband ending a little below the
    /// lower Nyquist frequency. Off: the transition band is centred on that Nyquist frequency, so
    /// more of the top of the band passes, at the cost of a little aliasing there.
    bool prePostFilter = true;
};

/// `length` samples at `fromRate` measured at `toRate`: length * toRate / fromRate rounded to the
/// nearest (halves away from zero), without overflow. Throws std::invalid_argument for a rate
/// that is not positive or a negative length.
int64_t GetResampledLength(int64_t length, int64_t fromRate, int64_t toRate);

class Resampler {
public:
    /// Throws std::invalid_argument for a rate that is not positive, std::runtime_error when the
    /// resampler cannot be made.
    explicit Resampler(const ResamplerSettings& settings);
    ~Resampler();
    Resampler(Resampler&&) noexcept;
    Resampler& operator=(Resampler&&) noexcept;

    /// Takes the next chunk of input and returns the output ready so far. The view stays valid
    /// until the next call; equal rates hand the input back as it is. Throws std::logic_error
    /// after Finish, std::runtime_error when the resampler fails.
    std::span<const float> Process(std::span<const float> input);

    /// Ends the stream and returns the rest of the output, so that all output together is
    /// GetResampledLength(input count) samples. Throws std::logic_error when called twice.
    std::span<const float> Finish();

    int64_t GetInputCount() const;
    int64_t GetOutputCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp
