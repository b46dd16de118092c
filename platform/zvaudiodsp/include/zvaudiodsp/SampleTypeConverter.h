#pragma once
// One target channel of a sample-type conversion, streamed: its row of the channel matrix mixes
// the source channels, the resampler brings the mix to the target rate, and the depth reduction
// to the target depth. Target channels share nothing, so each can run on its own thread, and a
// channel can be cut into pieces that run apart too; the output of each channel is exactly
// GetResampledLength(input length) samples long.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "zvaudiodsp/DepthReducer.h"
#include "zvaudiodsp/Resampler.h"

namespace dsp {

struct SampleTypeConversionSettings {
    /// Rates, quality and pre/post filter.
    ResamplerSettings resampling;
    /// Target depth, dither and noise shaping; its sample rate and seed are filled in per channel.
    DepthReductionSettings depth;
};

class SampleTypeConverter {
public:
    /// `row` holds the gain of each source channel in this target channel (a row of
    /// GetConversionChannelMatrix); `channel` is the target channel's index, which keeps the dither
    /// of channels independent. Throws as Resampler and DepthReducer do.
    SampleTypeConverter(const SampleTypeConversionSettings& settings, std::vector<float> row, unsigned channel);
    /// The same for one piece of the channel (PlanResamplingPieces with settings.resampling): fed
    /// the piece's input, it gives the piece's output. Pieces dither independently.
    SampleTypeConverter(const SampleTypeConversionSettings& settings, std::vector<float> row, unsigned channel,
                        const ResamplingPiece& piece);
    ~SampleTypeConverter();
    SampleTypeConverter(SampleTypeConverter&&) noexcept;
    SampleTypeConverter& operator=(SampleTypeConverter&&) noexcept;

    /// The next `count` samples of every source channel (one pointer per gain of the row; those of
    /// gain 0 may be null); returns the output ready so far, valid until the next call.
    std::span<const float> Process(std::span<const float* const> sources, size_t count);
    /// Ends the stream; returns the rest of the output.
    std::span<const float> Finish();

    /// Process and Finish writing into the caller's buffer, as Resampler's do: as much as fits,
    /// the rest waits for the next call; they return the count written.
    size_t Process(std::span<const float* const> sources, size_t count, std::span<float> output);
    size_t Finish(std::span<float> output);

    /// How many samples the depth reduction clipped so far (past full scale); none for float
    /// targets.
    int64_t GetClippedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp
