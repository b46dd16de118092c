#include "hvc/components/Stretch.h"

#include <cmath>
#include <numeric>
#include <stdexcept>

#include "ChannelFifo.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiodsp/Resampler.h"

namespace hvc::components {

namespace {

using zvaudiofilterhost::AudioFilterDescriptor;
using zvaudiofilterhost::OfflineFormat;
using zvaudiofilterhost::OfflineProcess;
using zvaudiofilterhost::OfflineSource;

const AudioFilterDescriptor& Descriptor()
{
    static const AudioFilterDescriptor descriptor(kStretchComponentID, u"Stretch", {},
                                                  {{"StretchPercent", 10.0, 1000.0, 100.0}}, {});
    return descriptor;
}

// The ratio as the resampler's two rates: a thousandth of a percent, reduced.
dsp::ResamplerSettings RatioRates(double percent)
{
    int input = 100000;
    int output = int(std::llround(percent * 1000.0));
    const int g = std::gcd(input, output);
    dsp::ResamplerSettings settings;
    settings.inputRate = input / g;
    settings.outputRate = output / g;
    settings.quality = 50.0;
    return settings;
}

class StretchProcess : public OfflineProcess {
public:
    StretchProcess(const dsp::ResamplerSettings& settings, const OfflineFormat& format, OfflineSource source)
        : length_(format.inputLength), source_(std::move(source)), fifo_(size_t(format.channelCount)),
          input_(size_t(format.channelCount), std::vector<float>(kReadChunk)), pointers_(input_.size())
    {
        output_ = dsp::GetResampledLength(length_, settings.inputRate, settings.outputRate);
        for (size_t c = 0; c < input_.size(); ++c) {
            resamplers_.emplace_back(settings);
            pointers_[c] = input_[c].data();
        }
    }

    int64_t GetOutputLength() const override { return output_; }

    int64_t Render(float* const* channels, int64_t capacity) override
    {
        if (failed_ || !channels || capacity < 0)
            return -1;
        const size_t wanted = size_t(std::min(capacity, output_ - emitted_));
        try {
            while (fifo_.Held() < wanted && !finished_)
                if (!Feed())
                    return Fail();
        } catch (const std::exception&) {
            return Fail();
        }
        const size_t n = std::min(wanted, fifo_.Held());
        fifo_.Take(channels, n);
        emitted_ += int64_t(n);
        return int64_t(n);
    }

private:
    int64_t Fail()
    {
        failed_ = true;
        return -1;
    }

    // Resamples the next chunk of input, or ends the stream once all is read.
    bool Feed()
    {
        if (read_ == length_) {
            for (size_t c = 0; c < resamplers_.size(); ++c) {
                const auto tail = resamplers_[c].Finish();
                fifo_.Append(c, tail.data(), tail.size());
            }
            finished_ = true;
            return true;
        }
        const int64_t n = std::min<int64_t>(int64_t(kReadChunk), length_ - read_);
        if (source_(read_, pointers_.data(), n) != n)
            return false;
        read_ += n;
        for (size_t c = 0; c < resamplers_.size(); ++c) {
            const auto made = resamplers_[c].Process({input_[c].data(), size_t(n)});
            fifo_.Append(c, made.data(), made.size());
        }
        return true;
    }

    int64_t length_;
    int64_t output_ = 0;
    OfflineSource source_;
    std::vector<dsp::Resampler> resamplers_;
    ChannelFifo fifo_;
    std::vector<std::vector<float>> input_;
    std::vector<float*> pointers_;
    int64_t read_ = 0;
    int64_t emitted_ = 0;
    bool finished_ = false;
    bool failed_ = false;
};

} // namespace

Stretch::Stretch() : AudioFilter(Descriptor()) {}

double Stretch::GetRatio() const
{
    const dsp::ResamplerSettings rates = RatioRates(Value(0));
    return double(rates.outputRate) / double(rates.inputRate);
}

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Stretch::Clone() const { return new Stretch(*this); }
bool Stretch::IsOfflineProcess() const { return true; }
bool Stretch::CanChangeDuration() const { return true; }
double Stretch::GetProcessedPosition(double originalOffset) const { return originalOffset * GetRatio(); }
double Stretch::GetOriginalPosition(double processedOffset) const { return processedOffset / GetRatio(); }

std::unique_ptr<OfflineProcess> Stretch::CreateOfflineProcess(const OfflineFormat& format, OfflineSource source) const
{
    if (!source || !IsRenderFormat(format.sampleRate, format.channelCount, format.inputLength))
        return nullptr;
    try {
        return std::make_unique<StretchProcess>(RatioRates(Value(0)), format, std::move(source));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace hvc::components
