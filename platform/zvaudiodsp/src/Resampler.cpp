#include "zvaudiodsp/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace dsp {

int64_t GetResampledLength(int64_t length, int64_t fromRate, int64_t toRate)
{
    if (fromRate <= 0 || toRate <= 0)
        throw std::invalid_argument("sample rates must be positive");
    if (length < 0)
        throw std::invalid_argument("length must not be negative");
    const __int128 scaled = __int128(length) * toRate;
    __int128 q = scaled / fromRate;
    if (2 * (scaled % fromRate) >= fromRate)
        ++q;
    return q > INT64_MAX ? INT64_MAX : int64_t(q);
}

namespace {

// Quality 0..100 onto the resampler's recipes; 50 lands on the high-quality one.
unsigned long RecipeFor(double quality)
{
    if (!(quality >= 10.0))
        return SOXR_QQ;
    if (quality < 30.0)
        return SOXR_LQ;
    if (quality < 45.0)
        return SOXR_MQ;
    if (quality < 65.0)
        return SOXR_HQ;
    if (quality < 85.0)
        return SOXR_24_BITQ;
    return SOXR_VHQ;
}

} // namespace

struct Resampler::Impl {
    ResamplerSettings settings;
    soxr_t soxr = nullptr;
    double ratio = 1.0;
    int64_t inputCount = 0;
    int64_t outputCount = 0;
    bool finished = false;
    // Output made but not handed out yet sits at [begin, begin + held).
    std::vector<float> buffer;
    size_t begin = 0;
    size_t held = 0;

    ~Impl()
    {
        if (soxr)
            soxr_delete(soxr);
    }

    void Compact()
    {
        if (begin > 0 && held > 0)
            std::copy(buffer.begin() + std::ptrdiff_t(begin), buffer.begin() + std::ptrdiff_t(begin + held),
                      buffer.begin());
        begin = 0;
    }

    void Reserve(size_t more)
    {
        if (buffer.size() < held + more)
            buffer.resize(std::max(held + more, buffer.size() * 2));
    }

    // Feeds input (null for the end of the stream) until all of it is taken and, at the end,
    // until the resampler is empty.
    void Run(const float* input, size_t count)
    {
        const bool flushing = input == nullptr;
        size_t left = count;
        for (int stalls = 0;;) {
            Reserve(size_t(std::ceil(double(left) * ratio)) + 64);
            size_t taken = 0, made = 0;
            const size_t room = buffer.size() - held;
            soxr_error_t error = soxr_process(soxr, input, flushing ? 0 : left, flushing ? nullptr : &taken,
                                              buffer.data() + held, room, &made);
            if (error)
                throw std::runtime_error(std::string("resampling failed: ") + error);
            held += made;
            if (!flushing) {
                input += taken;
                left -= taken;
                if (left == 0)
                    break;
            } else if (made < room) {
                break;
            }
            if (made == room) {
                buffer.resize(buffer.size() * 2);
            } else if (taken == 0 && made == 0 && ++stalls > 8) {
                throw std::runtime_error("resampling failed: no progress");
            }
        }
    }

    std::span<const float> Emit(size_t count)
    {
        const std::span<const float> out(buffer.data() + begin, count);
        begin += count;
        held -= count;
        outputCount += int64_t(count);
        return out;
    }
};

Resampler::Resampler(const ResamplerSettings& settings) : impl_(std::make_unique<Impl>())
{
    if (settings.inputRate <= 0 || settings.outputRate <= 0)
        throw std::invalid_argument("sample rates must be positive");
    impl_->settings = settings;
    impl_->ratio = double(settings.outputRate) / double(settings.inputRate);
    if (settings.inputRate == settings.outputRate)
        return;

    soxr_quality_spec_t quality = soxr_quality_spec(RecipeFor(settings.quality), 0);
    if (!settings.prePostFilter && quality.stopband_begin > quality.passband_end) {
        const double width = quality.stopband_begin - quality.passband_end;
        quality.passband_end = 1.0 - width / 2.0;
        quality.stopband_begin = 1.0 + width / 2.0;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    impl_->soxr = soxr_create(double(settings.inputRate), double(settings.outputRate), 1, &error, &io, &quality,
                              &runtime);
    if (error || !impl_->soxr)
        throw std::runtime_error(std::string("cannot make the resampler: ") + (error ? error : "unknown error"));
}

Resampler::~Resampler() = default;
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;

std::span<const float> Resampler::Process(std::span<const float> input)
{
    Impl& d = *impl_;
    if (d.finished)
        throw std::logic_error("the resampler has finished");
    d.inputCount += int64_t(input.size());
    if (!d.soxr) {
        d.outputCount += int64_t(input.size());
        return input;
    }
    d.Compact();
    if (!input.empty())
        d.Run(input.data(), input.size());
    // Never more than the whole stream can have: what is made past that waits for Finish, which
    // trims it if the stream ends here.
    const int64_t due = GetResampledLength(d.inputCount, d.settings.inputRate, d.settings.outputRate) - d.outputCount;
    return d.Emit(size_t(std::clamp<int64_t>(due, 0, int64_t(d.held))));
}

std::span<const float> Resampler::Finish()
{
    Impl& d = *impl_;
    if (d.finished)
        throw std::logic_error("the resampler has finished");
    d.finished = true;
    if (!d.soxr)
        return {};
    d.Compact();
    d.Run(nullptr, 0);
    const int64_t due = GetResampledLength(d.inputCount, d.settings.inputRate, d.settings.outputRate) - d.outputCount;
    const size_t wanted = size_t(std::max<int64_t>(due, 0));
    if (d.held < wanted) {
        d.Reserve(wanted - d.held);
        std::fill(d.buffer.begin() + std::ptrdiff_t(d.held), d.buffer.begin() + std::ptrdiff_t(wanted), 0.0f);
        d.held = wanted;
    }
    return d.Emit(wanted);
}

int64_t Resampler::GetInputCount() const { return impl_->inputCount; }
int64_t Resampler::GetOutputCount() const { return impl_->outputCount; }

} // namespace dsp
