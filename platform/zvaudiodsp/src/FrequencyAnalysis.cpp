/*
 * Averages the power spectrum of each channel over windowed frames that overlap by half, and
 * reports it in decibels, where a full-scale sine centred on a bin reads 0. Process accepts blocks
 * of any length: samples that do not yet fill a frame wait in the channel's pending list, and
 * finished frames add to its power sums. The channels receive equal counts, so one frame counter
 * serves them all. GetResult only reads this state, so it can be called between blocks.
 */
#include "zvaudiodsp/FrequencyAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zvaudiodsp/Fft.h"
#include "zvaudiodsp/StatData.h"
#include "zvaudiodsp/Windows.h"

namespace dsp {

struct FrequencyAnalyzer::Impl {
    bool valid = false;
    int size = 0;
    int sampleRate = 0;
    std::vector<float> window;
    double windowSum = 0.0;
    struct Channel {
        // Between calls this holds less than one frame, including the half frame that the next one
        // shares with the last.
        std::vector<float> pending; // samples not yet consumed by a frame
        std::vector<double> power;  // summed |X|^2 per bin
        // One per channel, because a transform works in its own buffers and channels are processed
        // as separate pieces.
        std::unique_ptr<fft::RealFft> fft;
    };
    std::vector<Channel> channels;
    int64_t frames = 0;
    int64_t seen = 0; // samples per channel so far

    void Frame(Channel& c, const float* x, int valid) const
    {
        float* t = c.fft->Time();
        for (int i = 0; i < valid; ++i)
            t[i] = x[i] * window[size_t(i)];
        // The buffer still holds the previous transform's data, so the tail must be cleared.
        for (int i = valid; i < size; ++i)
            t[i] = 0.0f;
        c.fft->Forward();
        const std::complex<float>* s = c.fft->Spectrum();
        for (int k = 0; k <= size / 2; ++k)
            c.power[size_t(k)] += double(std::norm(s[k]));
    }
};

FrequencyAnalyzer::FrequencyAnalyzer(int sizeCode, int windowCode, int sampleRate, int channelCount)
    : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    if (sizeCode < 0 || sizeCode > kMaxSizeCode || sampleRate <= 0 || channelCount <= 0 || channelCount > 256)
        return;
    // Code 0 gives 32 points and code 5 gives 1024.
    d.size = 1 << (sizeCode + 5);
    d.window = MakeWindow(windowCode, d.size);
    if (d.window.empty())
        return;
    for (float w : d.window)
        d.windowSum += w;
    d.sampleRate = sampleRate;
    d.channels.resize(size_t(channelCount));
    for (auto& c : d.channels) {
        c.power.assign(size_t(d.size / 2 + 1), 0.0);
        c.fft = std::make_unique<fft::RealFft>(d.size);
    }
    d.valid = true;
}

FrequencyAnalyzer::~FrequencyAnalyzer() = default;

bool FrequencyAnalyzer::IsValid() const { return impl_->valid; }
int FrequencyAnalyzer::GetFFTSize() const { return impl_->size; }

bool FrequencyAnalyzer::Process(const float* const* channels, int64_t count, const ParallelFor& parallelFor)
{
    Impl& d = *impl_;
    if (!d.valid || !channels || count < 0)
        return false;
    // All pointers are checked before any samples are appended, so a refused call cannot leave one
    // channel ahead of another.
    for (size_t c = 0; c < d.channels.size(); ++c)
        if (!channels[c])
            return false;
    const size_t hop = size_t(d.size / 2);
    int64_t framesAdded = 0;
    // Each piece touches only its own channel, and only piece 0 writes framesAdded, so no lock is
    // needed.
    RunPieces(parallelFor, d.channels.size(), [&](size_t c) {
        Impl::Channel& ch = d.channels[c];
        ch.pending.insert(ch.pending.end(), channels[c], channels[c] + count);
        size_t at = 0;
        int64_t added = 0;
        // With a size of 1024 and 2048 samples pending, frames start at 0, 512 and 1024; then at
        // is 1536 and 512 samples stay for the next call.
        while (ch.pending.size() - at >= size_t(d.size)) {
            d.Frame(ch, ch.pending.data() + at, d.size);
            at += hop;
            ++added;
        }
        ch.pending.erase(ch.pending.begin(), ch.pending.begin() + std::ptrdiff_t(at));
        if (c == 0)
            framesAdded = added;
    });
    d.frames += framesAdded;
    d.seen += count;
    return true;
}

FrequencyAnalysisResult FrequencyAnalyzer::GetResult() const
{
    const Impl& d = *impl_;
    FrequencyAnalysisResult r;
    if (!d.valid)
        return r;
    r.fftSize = d.size;
    r.sampleRate = d.sampleRate;
    r.frames = d.frames;
    // A full-scale sine on bin k gives |X_k| = windowSum / 2.
    const double scale = 4.0 / (d.windowSum * d.windowSum);
    for (const Impl::Channel& ch : d.channels) {
        std::vector<double> power = ch.power;
        int64_t frames = d.frames;
        // No frame has been completed, so pending still holds every sample seen, fewer than the
        // size. A scratch channel keeps this padded frame out of the running sums.
        if (frames == 0 && d.seen > 0) {
            // A short range: one frame of what there is, padded with silence.
            Impl::Channel scratch;
            scratch.power.assign(power.size(), 0.0);
            scratch.fft = std::make_unique<fft::RealFft>(d.size);
            d.Frame(scratch, ch.pending.data(), int(ch.pending.size()));
            power = scratch.power;
            frames = 1;
        }
        // Bins start at the silence level and keep it when there is no input, or when their power
        // is zero or not finite.
        std::vector<float> db(power.size(), float(kSilenceDb));
        if (frames > 0)
            for (size_t k = 0; k < power.size(); ++k) {
                // A sine of amplitude 0.5 centred on a bin gives p = 0.25, so it reads -6.02 dB.
                const double p = power[k] / double(frames) * scale;
                if (p > 0.0 && std::isfinite(p))
                    db[k] = float(std::max(kSilenceDb, 10.0 * std::log10(p)));
            }
        r.channelsDb.push_back(std::move(db));
    }
    // The padded frame was counted only inside the loop, so the reported total is raised to match.
    if (r.frames == 0 && d.seen > 0)
        r.frames = 1;
    return r;
}

} // namespace dsp
