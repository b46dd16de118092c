/*
 * Averages the power spectra of a recording into one noise spectrum per channel, and copies or
 * merges such prints. Initialize has to succeed first; Process may then be called repeatedly,
 * adding each frame's power to per-channel sums, and Finish divides those sums by the frame counts
 * and marks the print captured. After Finish the object takes no more audio until it is
 * initialised again, while the print stays readable.
 */
#include "zvaudiodsp/denoise/CaptureNoisePrint.h"

#include "../PowerFrames.h"

namespace dsp::denoise {

namespace {

constexpr int kHop = kFFTSize / 4;

} // namespace

struct CaptureNoisePrint::Impl {
    DENOISE print;
    std::vector<std::vector<double>> sums;
    std::vector<std::unique_ptr<spectra::PowerFrames>> frames;
    bool started = false;
};

CaptureNoisePrint::CaptureNoisePrint() : impl_(std::make_unique<Impl>()) {}
CaptureNoisePrint::~CaptureNoisePrint() = default;

std::string CaptureNoisePrint::GetName() const
{
    return kCaptureNoisePrintName;
}

bool CaptureNoisePrint::Initialize(int channelCount, int sampleRate)
{
    Impl& d = *impl_;
    // Everything is cleared before the arguments are checked, so a refused call also drops an
    // earlier print and leaves Process and Finish returning false.
    d = Impl{};
    if (channelCount <= 0 || channelCount > 256 || sampleRate <= 0)
        return false;
    d.print.channels = channelCount;
    d.print.sampleRate = sampleRate;
    d.print.frames.assign(size_t(channelCount), 0);
    d.sums.assign(size_t(channelCount), std::vector<double>(size_t(kBins), 0.0));
    for (int c = 0; c < channelCount; ++c)
        d.frames.push_back(std::make_unique<spectra::PowerFrames>(kFFTSize, kHop));
    d.started = true;
    return true;
}

bool CaptureNoisePrint::Process(const float* const* channels, int64_t count)
{
    Impl& d = *impl_;
    if (!d.started || !channels || count < 0)
        return false;
    for (size_t c = 0; c < d.frames.size(); ++c) {
        if (!channels[c])
            return false;
        std::vector<double>& sum = d.sums[c];
        // A reference into the print itself: the frame count is kept with the result because a
        // later merge weighs by it.
        int64_t& frames = d.print.frames[c];
        d.frames[c]->Feed(channels[c], count, [&](const float* power) {
            for (int k = 0; k < kBins; ++k)
                sum[size_t(k)] += power[k];
            ++frames;
        });
    }
    return true;
}

bool CaptureNoisePrint::Finish()
{
    Impl& d = *impl_;
    if (!d.started)
        return false;
    d.started = false;
    d.print.noisePrint.assign(d.frames.size(), std::vector<float>(size_t(kBins), 0.0f));
    for (size_t c = 0; c < d.frames.size(); ++c) {
        std::vector<double>& sum = d.sums[c];
        int64_t& frames = d.print.frames[c];
        d.frames[c]->ShortFrame([&](const float* power) {
            for (int k = 0; k < kBins; ++k)
                sum[size_t(k)] += power[k];
            ++frames;
        });
        // With no frame there is nothing to divide by; captured is still 0 at this point, so
        // CopyDenoise refuses the print.
        if (frames == 0)
            return false;
        for (int k = 0; k < kBins; ++k)
            d.print.noisePrint[c][size_t(k)] = float(sum[size_t(k)] / double(frames));
    }
    d.print.captured = 1;
    d.frames.clear();
    d.sums.clear();
    return true;
}

const DENOISE& CaptureNoisePrint::GetParam() const
{
    return impl_->print;
}

bool CopyDenoise(DENOISE& to, const DENOISE& from, bool merge)
{
    if (!from.captured || from.channels <= 0 || from.noisePrint.size() != size_t(from.channels) ||
        from.frames.size() != size_t(from.channels))
        return false;
    if (!merge || !to.captured) {
        to = from;
        return true;
    }
    if (to.channels != from.channels || to.fftSize != from.fftSize || to.sampleRate != from.sampleRate ||
        to.noisePrint.size() != from.noisePrint.size() || to.frames.size() != from.frames.size())
        return false;
    // All channels are checked before any is written, so a refused merge leaves the target as it
    // was. The test on a + b also keeps the division below from dividing by zero.
    for (size_t c = 0; c < from.noisePrint.size(); ++c) {
        const double a = double(to.frames[c]), b = double(from.frames[c]);
        if (to.noisePrint[c].size() != from.noisePrint[c].size() || a + b <= 0.0)
            return false;
    }
    for (size_t c = 0; c < from.noisePrint.size(); ++c) {
        const double a = double(to.frames[c]), b = double(from.frames[c]);
        // Mean weighted by frame counts: 10 frames at 2.0 merged with 30 frames at 4.0 give (20 +
        // 120) / 40 = 3.5, now standing for 40 frames.
        for (size_t k = 0; k < from.noisePrint[c].size(); ++k)
            to.noisePrint[c][k] = float((a * to.noisePrint[c][k] + b * from.noisePrint[c][k]) / (a + b));
        to.frames[c] += from.frames[c];
    }
    return true;
}

} // namespace dsp::denoise
