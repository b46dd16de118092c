/*
 * Makes one target channel out of several sources: a row of gains mixes them, the mix is
 * resampled, and the result is reduced in bit depth. Process carries each block through the three
 * stages in that order, and Finish sends what the resampler still yields at the end of the input
 * through the reduction. One pair of overloads returns views of samples held elsewhere, the other
 * writes into the caller's span and returns the sample count.
 */
#include "zvaudiodsp/SampleTypeConverter.h"

#include <algorithm>
#include <stdexcept>

#include "zvaudiodsp/ChannelMapping.h"

namespace dsp {

struct SampleTypeConverter::Impl {
    std::vector<float> row;
    // The one source copied unchanged, when the row is just that; -1 otherwise.
    int copiedSource = -1;
    Resampler resampler;
    DepthReducer reducer;
    std::vector<float> mixed;
    std::vector<float> reduced;

    // A null piece builds the resampler from the settings alone; otherwise it also gets the piece.
    Impl(const SampleTypeConversionSettings& settings, std::vector<float> gains, unsigned channel,
         const ResamplingPiece* piece)
        : row(std::move(gains)),
          resampler(piece ? Resampler(settings.resampling, *piece) : Resampler(settings.resampling)),
          reducer([&] {
              DepthReductionSettings depth = settings.depth;
              // The reduction runs after the resampler, so it works at the output rate.
              depth.sampleRate = settings.resampling.outputRate;
              // Channel and piece start go into the seed, so channels differ for the same piece
              // while equal arguments give an equal seed. Seed 0, channel 1 and start 0 give
              // 0x100000001B3.
              depth.seed = (depth.seed * 0x100000001B3ull + channel) * 0x100000001B3ull +
                           uint64_t(piece ? piece->outputBegin : 0);
              return depth;
          }())
    {
        if (row.empty())
            throw std::invalid_argument("a target channel needs at least one source");
        // A row of {0, 1, 0} leaves copiedSource at 1; {1, 1} or {1, 0.5} needs a real mix and
        // puts it back to -1.
        int ones = 0, others = 0;
        for (size_t s = 0; s < row.size(); ++s) {
            if (row[s] == 1.0f && ones++ == 0)
                copiedSource = int(s);
            else if (row[s] != 0.0f)
                ++others;
        }
        if (ones != 1 || others != 0)
            copiedSource = -1;
    }

    std::span<const float> Mix(std::span<const float* const> sources, size_t count)
    {
        if (sources.size() != row.size())
            throw std::invalid_argument("one source per gain of the row is needed");
        // This view is the caller's own memory, so it lasts only as long as that source block.
        if (copiedSource >= 0)
            return {sources[size_t(copiedSource)], count};
        // The buffer only grows, so the returned length has to come from count, not from the
        // vector's size.
        mixed.resize(std::max(mixed.size(), count));
        MixChannels(row, sources, mixed.data(), count);
        return {mixed.data(), count};
    }

    size_t ReduceInPlace(float* samples, size_t count)
    {
        if (!reducer.IsPassThrough())
            reducer.Process(samples, samples, count);
        return count;
    }

    std::span<const float> Reduce(std::span<const float> samples)
    {
        if (reducer.IsPassThrough())
            return samples;
        reduced.resize(std::max(reduced.size(), samples.size()));
        reducer.Process(samples.data(), reduced.data(), samples.size());
        return {reduced.data(), samples.size()};
    }
};

SampleTypeConverter::SampleTypeConverter(const SampleTypeConversionSettings& settings, std::vector<float> row,
                                         unsigned channel)
    : impl_(std::make_unique<Impl>(settings, std::move(row), channel, nullptr))
{
}

SampleTypeConverter::SampleTypeConverter(const SampleTypeConversionSettings& settings, std::vector<float> row,
                                         unsigned channel, const ResamplingPiece& piece)
    : impl_(std::make_unique<Impl>(settings, std::move(row), channel, &piece))
{
}

SampleTypeConverter::~SampleTypeConverter() = default;
SampleTypeConverter::SampleTypeConverter(SampleTypeConverter&&) noexcept = default;
SampleTypeConverter& SampleTypeConverter::operator=(SampleTypeConverter&&) noexcept = default;

// The mixing and reduction buffers are reused, so use up the returned view before the next call.
std::span<const float> SampleTypeConverter::Process(std::span<const float* const> sources, size_t count)
{
    Impl& d = *impl_;
    return d.Reduce(d.resampler.Process(d.Mix(sources, count)));
}

std::span<const float> SampleTypeConverter::Finish()
{
    Impl& d = *impl_;
    return d.Reduce(d.resampler.Finish());
}

size_t SampleTypeConverter::Process(std::span<const float* const> sources, size_t count, std::span<float> output)
{
    Impl& d = *impl_;
    return d.ReduceInPlace(output.data(), d.resampler.Process(d.Mix(sources, count), output));
}

size_t SampleTypeConverter::Finish(std::span<float> output)
{
    Impl& d = *impl_;
    return d.ReduceInPlace(output.data(), d.resampler.Finish(output));
}

int64_t SampleTypeConverter::GetClippedCount() const { return impl_->reducer.GetClippedCount(); }

} // namespace dsp
