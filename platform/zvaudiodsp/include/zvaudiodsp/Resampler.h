#pragma once
// Sample-rate conversion of one channel, streamed: chunks in, chunks out. The output is aligned
// with the input (no filter delay) and, once finished, exactly GetResampledLength samples long.
// A long conversion can also be cut into pieces that run apart (on other threads) and join into
// the output of one pass.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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

/// The furthest apart two rates of one conversion may lie, either way: the resampler's filters
/// grow with the ratio, so 1 Hz to 48 kHz would take gigabytes before any output. 256 serves every
/// rate a device or file uses (8 kHz up to 2 MHz, 2 MHz down to 8 kHz).
constexpr int64_t kMaxResamplingRatio = 256;

/// Whether a conversion from `fromRate` to `toRate` is one the resampler serves: both rates above
/// 0 and at most kMaxResamplingRatio times apart.
bool IsResamplingServed(int64_t fromRate, int64_t toRate);

/// `length` samples at `fromRate` measured at `toRate`: length * toRate / fromRate rounded to the
/// nearest (halves away from zero), without overflow. Throws std::invalid_argument for a rate
/// that is not positive or a negative length.
int64_t GetResampledLength(int64_t length, int64_t fromRate, int64_t toRate);

/// One piece of a channel's conversion: fed the input samples [inputBegin, inputEnd), a resampler
/// made for it gives the output samples [outputBegin, outputEnd) of the whole conversion, as one
/// pass gives them within -120 dB (within -100 dB for the quick interpolation below quality 10).
/// The input reaches a little past the piece on both sides for the filter.
struct ResamplingPiece {
    int64_t inputBegin = 0;
    int64_t inputEnd = 0;
    int64_t outputBegin = 0;
    int64_t outputEnd = 0;
    friend bool operator==(const ResamplingPiece&, const ResamplingPiece&) = default;
};

/// Pieces of about `pieceLength` input samples (at least one piece, and never shorter than the
/// step at which input and output samples coincide) covering `length` input samples; their
/// outputs, in order, are the whole output. Throws as GetResampledLength does, and
/// std::invalid_argument for rates the resampler does not serve.
std::vector<ResamplingPiece> PlanResamplingPieces(const ResamplerSettings& settings, int64_t length,
                                                  int64_t pieceLength);

class Resampler {
public:
    /// A resampler for a whole stream. Throws std::invalid_argument for a rate that is not
    /// positive or rates the resampler does not serve (IsResamplingServed), std::runtime_error when
    /// the resampler cannot be made.
    explicit Resampler(const ResamplerSettings& settings);
    /// A resampler for one piece of PlanResamplingPieces with the same settings.
    Resampler(const ResamplerSettings& settings, const ResamplingPiece& piece);
    ~Resampler();
    Resampler(Resampler&&) noexcept;
    Resampler& operator=(Resampler&&) noexcept;

    /// Takes the next chunk of input and returns the output ready so far. The view stays valid
    /// until the next call; equal rates hand the input back as it is. Throws std::logic_error
    /// after Finish or past the input of a piece, std::runtime_error when the resampler fails.
    std::span<const float> Process(std::span<const float> input);

    /// Ends the stream and returns the rest of the output, so that all output together is
    /// GetResampledLength(input count) samples (for a piece: its output length). Throws
    /// std::logic_error when called twice.
    std::span<const float> Finish();

    /// Process writing into the caller's buffer: takes the next chunk of input and writes as much
    /// of the output ready so far as fits in `output`, the same samples Process would hand out;
    /// what does not fit waits for the next call (which may have no input). Returns the count
    /// written. Throws as Process does.
    size_t Process(std::span<const float> input, std::span<float> output);

    /// Finish writing into the caller's buffer: the first call ends the stream; each call writes
    /// as much of the rest of the output as fits and returns the count, so the output is whole
    /// once a call writes less than `output` holds. Throws std::logic_error after Finish().
    size_t Finish(std::span<float> output);

    int64_t GetInputCount() const;
    int64_t GetOutputCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp
