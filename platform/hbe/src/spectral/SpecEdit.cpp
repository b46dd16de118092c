/*
 * Removes a frequency band from a sample stream by zeroing its cells in a short-time Fourier
 * transform. The setters only store values; Initialize turns them into a frame edit and a stream,
 * so they must be called before it. PreProcess and Process then run on that stream until
 * Deinitialize drops it.
 */
#include "hbe/spectral/SpecEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "zvaudiodsp/spectral/SpectralRegion.h"
#include "zvaudiodsp/spectral/Stft.h"

namespace hbe::spectral {

namespace {

// Rates the frames are laid for (as a sequence's rate is an int).
int FrameRate(double sampleRate)
{
    // Written as a negated comparison so that NaN is rejected along with rates below 1. A result
    // of 0 means no usable rate.
    if (!(sampleRate >= 1.0) || sampleRate > double(INT_MAX))
        return 0;
    return int(std::lround(sampleRate));
}

} // namespace

SpecEdit::SpecEdit() = default;
SpecEdit::~SpecEdit() = default;

void SpecEdit::SetSampleRate(double sampleRate) { sampleRate_ = sampleRate; }

void SpecEdit::SetFreqRange(double lowHz, double highHz)
{
    lowHz_ = lowHz;
    highHz_ = highHz;
}

void SpecEdit::SetNumSamples(long long count) { count_ = std::max(count, 0LL); }

void SpecEdit::SetLogMode(unsigned int mode) { logMode_ = mode; }

unsigned int SpecEdit::GetPreProcess() const
{
    const int size = dsp::spectral::StftFrameSize(FrameRate(sampleRate_));
    return unsigned(size - dsp::spectral::StftHop(size));
}

unsigned int SpecEdit::GetLatency() const
{
    const int size = dsp::spectral::StftFrameSize(FrameRate(sampleRate_));
    // The guard keeps a size of 0 from wrapping to a huge unsigned latency.
    return size > 0 ? unsigned(size - 1) : 0u;
}

void SpecEdit::Initialize(long long position)
{
    const int rate = FrameRate(sampleRate_);
    dsp::spectral::FrameEdit edit;
    const double nyquist = 0.5 * double(rate);
    if (rate > 0 && !std::isnan(lowHz_) && !std::isnan(highHz_)) {
        dsp::spectral::SpectralRegion region;
        region.start = 0;
        region.length = count_;
        // Limits outside the spectrum are pulled in: at 48000 Hz, a high limit of 30000 becomes
        // 24000.
        region.lowHz = std::clamp(lowHz_, 0.0, nyquist);
        region.highHz = std::clamp(highHz_, 0.0, nyquist);
        // Removing the band: its cells to 0, the rest kept. An empty band leaves the stream a delay.
        if (region.lowHz <= region.highHz && count_ > 0)
            edit = dsp::spectral::RegionGainEdit(region, rate, dsp::spectral::SpectralEditGains(true));
    }
    stream_ = std::make_unique<dsp::spectral::StftStream>(rate, 0, std::move(edit), position);
    // Dropping an invalid stream leaves a null stream_ as the one sign of failure, which
    // PreProcess and Process test.
    if (!stream_->IsValid())
        stream_.reset();
}

int SpecEdit::PreProcess(float* samples, unsigned int count)
{
    if (!stream_ || count > unsigned(INT_MAX) || !stream_->PreRoll(samples, count))
        return -1;
    // Success reports at most the stream's look-behind, while failure gives -1, so a result of 0
    // is not an error here.
    return int(std::min<unsigned>(count, unsigned(stream_->LookBehind())));
}

int SpecEdit::Process(float* in, float* out, unsigned int count)
{
    if (!stream_ || count > unsigned(INT_MAX) || !stream_->Process(in, out, count))
        return 0;
    return int(count);
}

void SpecEdit::Deinitialize() { stream_.reset(); }

} // namespace hbe::spectral
