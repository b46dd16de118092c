/*
 * Stretches sound on demand: Render pulls input from the source until the stretcher has made the
 * block the caller asked for. The constructor turns the filter's settings into a real-time
 * stretcher with fixed buffers, then calls Reset, which clears the stretcher and sets how much
 * start delay to discard. Render works off that count before it writes to the caller. When the
 * constructor gives up early there is no stretcher, which is what IsValid reports.
 */
#include "hvc/components/StretchStream.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <rubberband/RubberBandStretcher.h>

#include "hvc/components/Stretch.h"

namespace hvc::components {

namespace {

// Input handed to the stretcher per call; its own blocks are of this order.
constexpr int64_t kFeed = 4096;

RubberBand::RubberBandStretcher::Options StreamOptions(const Stretch& stretch)
{
    using S = RubberBand::RubberBandStretcher;
    // One thread, so that the output never depends on timing.
    S::Options options = S::OptionProcessRealTime | S::OptionThreadingNever | S::OptionChannelsTogether |
                         S::OptionPitchHighQuality;
    const float quality = stretch.GetParameter(Stretch::kQuality);
    // From 0.25 up to just under 0.75 neither flag is added and the library's default engine
    // stays: 0.5 does that, 1.0 takes the finer one.
    if (quality >= 0.75f)
        options |= S::OptionEngineFiner;
    else if (quality < 0.25f)
        options |= S::OptionPhaseIndependent;
    if (stretch.GetParameter(Stretch::kPreserveFormants) >= 0.5f)
        options |= S::OptionFormantPreserved;
    if (stretch.GetType() == Stretch::Type::Monophonic)
        options |= S::OptionDetectorSoft;
    const float transients = stretch.GetTransientSensitivity();
    options |= transients >= 2.0f / 3.0f   ? S::OptionTransientsCrisp
               : transients >= 1.0f / 3.0f ? S::OptionTransientsMixed
                                           : S::OptionTransientsSmooth;
    const float window = stretch.GetWindowSize();
    // Both tests are strict, so exactly one third or two thirds gives the standard window; the
    // transient thresholds above include their limits.
    options |= window < 1.0f / 3.0f ? S::OptionWindowShort
                                    : window > 2.0f / 3.0f ? S::OptionWindowLong : S::OptionWindowStandard;
    return options;
}

} // namespace

struct StretchStream::Impl {
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    double ratio = 1.0;
    int channels = 0;
    int64_t maxBlock = 0;
    int64_t leadIn = 0;
    // Output samples per channel still to be thrown away; set by Reset and counted down by Render.
    int64_t toDrop = 0;
    std::vector<std::vector<float>> input, dropped;
    std::vector<float*> inputs, drops, outs;
};

StretchStream::StretchStream(const Stretch& settings, int sampleRate, int channelCount, int64_t maxBlock)
    : impl_(std::make_unique<Impl>())
{
    if (sampleRate <= 0 || channelCount <= 0 || maxBlock <= 0)
        return;
    Impl& s = *impl_;
    // A ratio of 2.0 doubles the length; under varispeed the pitch scale is then 0.5, an octave
    // down.
    s.ratio = settings.GetRatio();
    // Varispeed: the pitch follows the length, as when a tape runs slower.
    const double pitch = settings.GetType() == Stretch::Type::Varispeed ? 1.0 / s.ratio : settings.GetPitchScale();
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // values.
    if (!(s.ratio > 0.0) || !(pitch > 0.0))
        return;
    try {
        s.stretcher = std::make_unique<RubberBand::RubberBandStretcher>(size_t(sampleRate), size_t(channelCount),
                                                                        StreamOptions(settings), s.ratio, pitch);
        // A promise to the library: Render must not pass more than kFeed samples to one process
        // call.
        s.stretcher->setMaxProcessSize(size_t(kFeed));
    } catch (...) {
        s.stretcher.reset();
        return;
    }
    s.channels = channelCount;
    s.maxBlock = maxBlock;
    s.input.assign(size_t(channelCount), std::vector<float>(size_t(kFeed)));
    s.dropped.assign(size_t(channelCount), std::vector<float>(size_t(kFeed)));
    // These pointers hold only while the inner buffers keep their size, so nothing may resize them
    // later.
    for (int c = 0; c < channelCount; ++c) {
        s.inputs.push_back(s.input[size_t(c)].data());
        s.drops.push_back(s.dropped[size_t(c)].data());
    }
    s.outs.resize(size_t(channelCount));
    s.leadIn = int64_t(s.stretcher->getPreferredStartPad());
    Reset();
}

StretchStream::~StretchStream() = default;

bool StretchStream::IsValid() const { return impl_->stretcher != nullptr; }
double StretchStream::GetRatio() const { return impl_->ratio; }
int64_t StretchStream::GetLeadIn() const { return impl_->leadIn; }

void StretchStream::Reset()
{
    Impl& s = *impl_;
    if (!s.stretcher)
        return;
    s.stretcher->reset();
    // The lead-in comes from the source with the first input; this much output is its delay.
    s.toDrop = int64_t(s.stretcher->getStartDelay());
}

void StretchStream::Render(float* const* out, int64_t count, Source& source)
{
    Impl& s = *impl_;
    // A request above maxBlock is cut to it, and samples past that are not written.
    count = std::clamp<int64_t>(count, 0, s.maxBlock);
    if (!s.stretcher) {
        for (int c = 0; c < s.channels; ++c)
            std::fill(out[c], out[c] + count, 0.0f);
        return;
    }
    int64_t made = 0;
    while (made < count) {
        const int available = s.stretcher->available();
        // The start delay goes first, at most one buffer at a time: 5000 samples to drop, all
        // available, go as 4096 and then 904.
        if (available > 0 && s.toDrop > 0) {
            const size_t n = size_t(std::min<int64_t>({int64_t(available), s.toDrop, kFeed}));
            s.stretcher->retrieve(s.drops.data(), n);
            s.toDrop -= int64_t(n);
            continue;
        }
        if (available > 0) {
            // Output may come in pieces: with 300 available of 512 wanted, the next piece is
            // written from offset 300.
            const size_t n = size_t(std::min<int64_t>(int64_t(available), count - made));
            for (int c = 0; c < s.channels; ++c)
                s.outs[size_t(c)] = out[c] + made;
            made += int64_t(s.stretcher->retrieve(s.outs.data(), n));
            continue;
        }
        // The floor of 256 keeps input moving even if the library asks for none; the ceiling is
        // the buffer size.
        const int64_t wanted = std::clamp<int64_t>(int64_t(s.stretcher->getSamplesRequired()), 256, kFeed);
        // All of this block goes to the stretcher, so Read has to fill it whole, also where the
        // source has no more sound.
        source.Read(s.inputs.data(), wanted);
        s.stretcher->process(s.inputs.data(), size_t(wanted), false);
    }
}

} // namespace hvc::components
