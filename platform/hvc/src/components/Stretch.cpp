#include "hvc/components/Stretch.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>

#include <rubberband/RubberBandStretcher.h>
#include <sched.h>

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
    static const AudioFilterDescriptor descriptor = [] {
        std::vector<zvaudiofilterhost::AudioFilterParameter> parameters(Stretch::kPitchCents + 1);
        for (size_t i = 0; i < parameters.size(); ++i)
            parameters[i] = {"Reserved" + std::to_string(i), 0.0, 0.0, 0.0};
        parameters[Stretch::kStretchPercent] = {"StretchPercent", 10.0, 1000.0, 100.0, true, "%"};
        parameters[Stretch::kQuality] = {"Quality", 0.0, 1.0, 1.0};
        parameters[Stretch::kStretchType] = {"StretchType", 0.0, 2.0, 2.0};
        parameters[Stretch::kPreserveFormants] = {"PreserveFormants", 0.0, 1.0, 0.0};
        parameters[Stretch::kPitchSemitones] = {"PitchSemitones", -36.0, 36.0, 0.0, false, "semitones"};
        parameters[Stretch::kRendered] = {"Rendered", 0.0, 1.0, 0.0};
        parameters[Stretch::kPitchCents] = {"PitchCents", -100.0, 100.0, 0.0, false, "cents"};
        return AudioFilterDescriptor(kStretchComponentID, u"Stretch", {}, std::move(parameters), {});
    }();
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
        : length_(format.inputLength), source_(std::move(source)),
          input_(size_t(format.channelCount), std::vector<float>(kStretchChunk)), pointers_(input_.size())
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
        // The resamplers write straight into the caller's channels; what does not fit waits in
        // them, and comes first in the next call.
        size_t done = 0;
        try {
            if (wanted > 0 && !Give(channels, done, wanted, 0, read_ == length_))
                return Fail();
            while (done < wanted)
                if (!Feed(channels, done, wanted))
                    return Fail();
        } catch (const std::exception&) {
            return Fail();
        }
        emitted_ += int64_t(done);
        return int64_t(done);
    }

private:
    int64_t Fail()
    {
        failed_ = true;
        return -1;
    }

    // Resamples the next chunk of input, or ends the stream once all is read.
    bool Feed(float* const* channels, size_t& done, size_t wanted)
    {
        if (read_ == length_) {
            const size_t before = done;
            // All the output is due by now: an end that gives none would never come.
            return Give(channels, done, wanted, 0, true) && done > before;
        }
        const int64_t n = std::min<int64_t>(int64_t(kStretchChunk), length_ - read_);
        if (source_(read_, pointers_.data(), n) != n)
            return false;
        read_ += n;
        return Give(channels, done, wanted, size_t(n), false);
    }

    // Hands the `n` samples of input read to every channel's resampler (none: only what waits;
    // ending: the rest of the output), its output into channels[c] from `done` up to `wanted`.
    bool Give(float* const* channels, size_t& done, size_t wanted, size_t n, bool ending)
    {
        size_t made = 0;
        for (size_t c = 0; c < resamplers_.size(); ++c) {
            const std::span<float> room(channels[c] + done, wanted - done);
            const size_t m = ending ? resamplers_[c].Finish(room)
                                    : resamplers_[c].Process({input_[c].data(), n}, room);
            // The channels' resamplers are fed alike and make alike; channels that came apart
            // are a fault, not output.
            if (c > 0 && m != made)
                return false;
            made = m;
        }
        done += made;
        return true;
    }

    // Input per source read: it stays in the cache from the read to the resampler.
    static constexpr size_t kStretchChunk = 16384;

    int64_t length_;
    int64_t output_ = 0;
    OfflineSource source_;
    std::vector<dsp::Resampler> resamplers_;
    std::vector<std::vector<float>> input_;
    std::vector<float*> pointers_;
    int64_t read_ = 0;
    int64_t emitted_ = 0;
    bool failed_ = false;
};

// Whether the calling thread may run on more than one CPU (a process pinned to one may not).
bool MayUseSeveralCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) > 1;
}

// The phase vocoder's options from the settings.
RubberBand::RubberBandStretcher::Options ElasticOptions(const Stretch& stretch)
{
    using S = RubberBand::RubberBandStretcher;
    // Threads of its own per channel: the processing of long files is bound by it. The library
    // counts the machine's CPUs, not those the process may use: pinned to one, its threads only
    // take turns with the caller, and handing over costs time (the output is the same). One
    // thread under the thread sanitizer too: the hand-over is lock-free code in an uninstrumented
    // library, which it cannot follow.
#if defined(__SANITIZE_THREAD__)
    const S::Options threading = S::OptionThreadingNever;
#else
    const S::Options threading = MayUseSeveralCpus() ? S::OptionThreadingAuto : S::OptionThreadingNever;
#endif
    S::Options options = S::OptionProcessOffline | S::OptionChannelsTogether | threading;
    const float quality = stretch.GetParameter(Stretch::kQuality);
    if (quality >= 0.75f)
        options |= S::OptionEngineFiner;
    else if (quality >= 0.25f)
        options |= S::OptionEngineFaster | S::OptionPitchHighQuality;
    else
        options |= S::OptionEngineFaster | S::OptionPitchHighSpeed | S::OptionPhaseIndependent;
    if (stretch.GetParameter(Stretch::kPreserveFormants) >= 0.5f)
        options |= S::OptionFormantPreserved;
    if (stretch.GetType() == Stretch::Type::Monophonic)
        options |= S::OptionDetectorSoft; // one voice: fewer false onsets
    const float transients = stretch.GetTransientSensitivity();
    options |= transients >= 2.0f / 3.0f   ? S::OptionTransientsCrisp
               : transients >= 1.0f / 3.0f ? S::OptionTransientsMixed
                                           : S::OptionTransientsSmooth;
    const float window = stretch.GetWindowSize();
    options |= window < 1.0f / 3.0f ? S::OptionWindowShort
                                    : window > 2.0f / 3.0f ? S::OptionWindowLong : S::OptionWindowStandard;
    return options;
}

// Stretch and pitch apart, by the phase vocoder: the whole input is studied first (a pass through
// the source), then processed in chunks; output is taken as it comes, so memory stays bounded.
class ElasticProcess : public OfflineProcess {
public:
    ElasticProcess(const Stretch& stretch, const OfflineFormat& format, OfflineSource source)
        : length_(format.inputLength), output_(std::llround(double(format.inputLength) * stretch.GetRatio())),
          source_(std::move(source)), cancelled_(format.cancelled), fifo_(size_t(format.channelCount)),
          input_(size_t(format.channelCount), std::vector<float>(kChunk)),
          made_(size_t(format.channelCount), std::vector<float>(kChunk)), inputs_(input_.size()),
          mades_(made_.size())
    {
        for (size_t c = 0; c < input_.size(); ++c) {
            inputs_[c] = input_[c].data();
            mades_[c] = made_[c].data();
        }
        if (length_ > 0) {
            stretcher_ = std::make_unique<RubberBand::RubberBandStretcher>(
                size_t(format.sampleRate), size_t(format.channelCount), ElasticOptions(stretch), stretch.GetRatio(),
                stretch.GetPitchScale());
            stretcher_->setExpectedInputDuration(size_t(length_));
            stretcher_->setMaxProcessSize(kChunk);
        }
    }

    int64_t GetOutputLength() const override { return output_; }

    int64_t Render(float* const* channels, int64_t capacity) override
    {
        if (failed_ || !channels || capacity < 0)
            return -1;
        const size_t wanted = size_t(std::min(capacity, output_ - emitted_));
        if (wanted == 0)
            return 0;
        try {
            if (!studied_ && !Study())
                return stopped_ ? 0 : Fail();
            while (fifo_.Held() < wanted && !finished_)
                if (!Feed())
                    return Fail();
        } catch (const std::exception&) {
            return Fail();
        }
        // The vocoder's count may miss the rounded length by a few samples: silence makes it up.
        if (finished_ && fifo_.Held() < wanted) {
            const size_t missing = wanted - fifo_.Held();
            const std::vector<float> silence(missing, 0.0f);
            for (size_t c = 0; c < input_.size(); ++c)
                fifo_.Append(c, silence.data(), missing);
        }
        fifo_.Take(channels, wanted);
        emitted_ += int64_t(wanted);
        return int64_t(wanted);
    }

private:
    static constexpr size_t kChunk = 16384;

    int64_t Fail()
    {
        failed_ = true;
        return -1;
    }

    bool Read(int64_t position, int64_t n) { return source_(position, inputs_.data(), n) == n; }

    // The first pass: the vocoder learns where the input's transients and steady parts lie.
    bool Study()
    {
        for (int64_t at = 0; at < length_;) {
            if (cancelled_ && cancelled_()) {
                stopped_ = true;
                return false;
            }
            const int64_t n = std::min<int64_t>(int64_t(kChunk), length_ - at);
            if (!Read(at, n))
                return false;
            at += n;
            stretcher_->study(inputs_.data(), size_t(n), at == length_);
        }
        studied_ = true;
        return true;
    }

    bool Feed()
    {
        const int available = stretcher_->available();
        if (available > 0) {
            const size_t n = stretcher_->retrieve(mades_.data(), std::min(size_t(available), kChunk));
            for (size_t c = 0; c < made_.size(); ++c)
                fifo_.Append(c, made_[c].data(), n);
            return true;
        }
        if (available < 0) {
            finished_ = true;
            return true;
        }
        if (fed_ < length_) {
            const int64_t n = std::min<int64_t>(int64_t(kChunk), length_ - fed_);
            if (!Read(fed_, n))
                return false;
            fed_ += n;
            stretcher_->process(inputs_.data(), size_t(n), fed_ == length_);
            return true;
        }
        std::this_thread::yield(); // all given: its threads are finishing the last chunks
        return true;
    }

    int64_t length_;
    int64_t output_;
    OfflineSource source_;
    std::function<bool()> cancelled_;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    ChannelFifo fifo_;
    std::vector<std::vector<float>> input_, made_;
    std::vector<float*> inputs_, mades_;
    int64_t fed_ = 0;
    int64_t emitted_ = 0;
    bool studied_ = false;
    bool finished_ = false;
    bool stopped_ = false;
    bool failed_ = false;
};

} // namespace

Stretch::Stretch() : AudioFilter(Descriptor()) {}

double Stretch::GetRatio() const
{
    const dsp::ResamplerSettings rates = RatioRates(Value(kStretchPercent));
    return double(rates.outputRate) / double(rates.inputRate);
}

Stretch::Type Stretch::GetType() const
{
    const double type = std::round(Value(kStretchType));
    return type <= 0.0 ? Type::Polyphonic : type == 1.0 ? Type::Monophonic : Type::Varispeed;
}

double Stretch::GetPitchScale() const
{
    if (GetType() == Type::Varispeed)
        return 1.0;
    return std::exp2((Value(kPitchSemitones) + Value(kPitchCents) / 100.0) / 12.0);
}

void Stretch::SetAdditionalElasticParams(float transientSensitivity, float windowSize)
{
    if (!std::isnan(transientSensitivity))
        transients_ = std::clamp(transientSensitivity, 0.0f, 1.0f);
    if (!std::isnan(windowSize))
        window_ = std::clamp(windowSize, 0.0f, 1.0f);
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
        if (GetType() == Type::Varispeed)
            return std::make_unique<StretchProcess>(RatioRates(Value(kStretchPercent)), format, std::move(source));
        return std::make_unique<ElasticProcess>(*this, format, std::move(source));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace hvc::components
