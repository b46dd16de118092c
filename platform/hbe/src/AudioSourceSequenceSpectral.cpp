#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioSourceSequenceState.h"
#include "hbe/AudioSourceSequence.h"
#include "render/SpectralRender.h"
#include "zvaudiodsp/spectral/SpectralRegion.h"
#include "zvaudiodsp/spectral/Stft.h"

namespace hbe {

namespace {

// Counts a caller may ask for at once; the split holds the audio of the window and a frame on
// either side.
constexpr int64_t kMaxSpectralCount = int64_t(1) << 31;

} // namespace

bool AudioSourceSequence::HasValidSpectralSelection() const
{
    const State& s = *state_;
    if (!s.hasSpecRange || s.specLength <= 0)
        return false;
    const double nyquist = 0.5 * double(GetSampleRate());
    const double low = s.specLow, high = s.specHigh;
    // NaN edges fail every comparison.
    if (!(nyquist > 0.0) || !(low >= 0.0) || !(high <= nyquist) || !(low < high))
        return false;
    return low > 0.0 || high < nyquist;
}

bool AudioSourceSequence::GetSpectralAudioData(int64_t position, int64_t count, float* const* inside,
                                               float* const* outside) const
{
    const int channels = GetChannelCount();
    if (count < 0 || count > kMaxSpectralCount || !inside)
        return false;
    for (int c = 0; c < channels; ++c)
        if (!inside[c] || (outside && !outside[c]))
            return false;
    if (count == 0)
        return true;

    if (!HasValidSpectralSelection()) {
        for (int c = 0; c < channels; ++c)
            std::fill(inside[c], inside[c] + count, 0.0f);
        return !outside || GetAudioData(position, count, channels, outside, false);
    }

    // The window with a frame of context on either side, read as the sequence gives it.
    const int rate = GetSampleRate();
    const int64_t margin = detail::StftMargin(rate);
    const int64_t span = count + 2 * margin;
    std::vector<std::vector<float>> audio(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(span)));
    std::vector<float*> planes;
    for (auto& plane : audio)
        planes.push_back(plane.data());
    if (!GetAudioData(position - margin, span, channels, planes.data(), false))
        return false;

    const detail::SequenceRegion region = detail::CaptureRegion(*this);
    const int64_t origin = position - margin;
    // The region over the whole span read: the window's own ends are no ends of the selection.
    const dsp::spectral::SpectralRegion within = region.Within(origin, span, origin);
    const int frameSize = dsp::spectral::StftFrameSize(rate);
    const dsp::spectral::RegionCells cells(within, rate, frameSize);
    // The time range, sample for sample, in positions of the span read: however short it is (a
    // click), the frames reaching into it take the cells of its nearest column, and what they
    // give outside it is cut off below.
    const int64_t timeFrom = within.start, timeTo = within.start + within.length;
    const int64_t half = frameSize / 2;
    // Each cell of the selection kept by its weight, every other cell removed.
    const dsp::spectral::FrameEdit keepInside = dsp::spectral::GainEdit(
        [&](int, int64_t centre, float* gains, int binCount) {
            std::vector<uint8_t> member(size_t(std::max(binCount, cells.BinCount())), uint8_t(0));
            if (timeTo > timeFrom && centre + half > timeFrom && centre - half < timeTo)
                cells.Cells(std::clamp(centre, timeFrom, timeTo - 1), member.data());
            for (int k = 0; k < binCount; ++k)
                gains[k] = float(member[size_t(k)]) / 255.0f;
            return true;
        });
    dsp::spectral::StftSettings settings;
    settings.sampleRate = rate;
    settings.channelCount = channels;
    settings.start = margin;
    settings.length = count;
    settings.sourceLength = span;
    const dsp::spectral::SourceReader reader = [&audio](int channel, int64_t at, int64_t n, float* out) {
        std::copy_n(audio[size_t(channel)].data() + at, n, out);
        return true;
    };
    const dsp::spectral::RenderSink sink = [&](int channel, int64_t at, int64_t n, const float* samples) {
        std::copy_n(samples, n, inside[channel] + (at - margin));
        return true;
    };
    if (!dsp::spectral::RenderStft(settings, keepInside, reader, sink))
        return false;
    for (int c = 0; c < channels; ++c)
        for (int64_t i = 0; i < count; ++i)
            if (margin + i < timeFrom || margin + i >= timeTo)
                inside[c][i] = 0.0f;
    if (outside)
        for (int c = 0; c < channels; ++c)
            for (int64_t i = 0; i < count; ++i)
                outside[c][i] = audio[size_t(c)][size_t(margin + i)] - inside[c][i];
    return true;
}

void AudioSourceSequence::SetSpectralAttributes(unsigned int frameSize, spectral::FFTWindowType window, double overlap)
{
    state_->spectralFrameSize = frameSize;
    state_->spectralWindow = window;
    state_->spectralOverlap = overlap;
}

void AudioSourceSequence::GetSpectralAttributes(unsigned int& frameSize, spectral::FFTWindowType& window,
                                                double& overlap) const
{
    frameSize = state_->spectralFrameSize;
    window = state_->spectralWindow;
    overlap = state_->spectralOverlap;
}

} // namespace hbe
