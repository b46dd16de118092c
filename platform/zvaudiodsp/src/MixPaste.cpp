/*
 * Mixes copied audio into existing audio over a range of known length, with a linear ramp at each
 * end. The looped length is worked out first, then a crossfade of at most half of it, which is the
 * limit MixPaste enforces. MixPaste checks the block and picks the mode, and Run renders it.
 * Nothing is kept between calls, so a long range can be rendered block by block, with offset
 * giving each block's place in it.
 */
#include "zvaudiodsp/MixPaste.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dsp {

int64_t GetMixPasteLength(int64_t copiedLength, int loopTimes)
{
    if (copiedLength <= 0)
        return 0;
    const int64_t loops = std::max(loopTimes, 1);
    // Dividing first keeps the product below from overflowing. Zero or negative loop counts were
    // already raised to one, so the divisor is at least 1.
    if (copiedLength > INT64_MAX / loops)
        throw std::invalid_argument("mix paste too long");
    return copiedLength * loops;
}

int64_t GetMixPasteCrossfadeLength(bool crossFade, double milliseconds, int sampleRate, int64_t mixedLength)
{
    // The negated comparison also turns a NaN duration into no crossfade.
    if (!crossFade || !(milliseconds > 0.0) || sampleRate <= 0 || mixedLength <= 0)
        return 0;
    const double samples = std::round(milliseconds * double(sampleRate) / 1000.0);
    const int64_t half = mixedLength / 2;
    // The two ramps may meet but not overlap: 10 ms at 44100 Hz is 441 samples, but a mixed length
    // of 500 allows only 250. Comparing as doubles first means a huge or infinite duration is
    // never cast to an integer.
    return samples >= double(half) ? half : int64_t(samples);
}

namespace {

// Each mode as the value of the full mix and how much of the existing audio it keeps, so that
// one crossfaded loop serves all: out = e * (1 - g) + g * full(e, c).
struct Insert {
    static float Full(float, float c, float, float cv) { return c * cv; }
};
struct Overlap {
    static float Full(float e, float c, float ev, float cv) { return e * ev + c * cv; }
};
struct Overwrite {
    static float Full(float, float c, float, float cv) { return c * cv; }
};
struct Modulate {
    static float Full(float e, float c, float ev, float cv) { return e * ev * c * cv; }
};

// A null existing or copied pointer reads as silence. Full gets both samples with their volumes,
// and the ramps blend its result with the untouched existing audio.
template <typename Mode>
void Run(const MixPasteParams& params, int64_t offset, const float* existing, const float* copied, float* out,
         size_t count, bool existingHeard)
{
    const float ev = float(params.existingVolume);
    // Inversion flips only the copied signal; in Modulate that flips the sign of the whole
    // product.
    const float cv = float(params.copiedVolume) * (params.invert ? -1.0f : 1.0f);
    const int64_t fade = params.crossfadeLength;
    const int64_t tailStart = params.length - fade;
    size_t i = 0;
    // Samples inside a crossfade ramp, one at a time.
    auto ramp = [&](size_t until) {
        for (; i < until; ++i) {
            const int64_t p = offset + int64_t(i);
            // The half-sample shift makes the two ramps mirror each other and keeps g off exact 0
            // and 1: a fade of 4 rises 0.125, 0.375, 0.625, 0.875 and falls the same way back.
            const double g = p < fade ? (double(p) + 0.5) / double(fade)
                                      : (double(params.length - p) - 0.5) / double(fade);
            const float e = existing ? existing[i] : 0.0f;
            const float c = copied ? copied[i] : 0.0f;
            // The kept part is at its original level, without existingVolume, so the range joins
            // smoothly onto the audio around it.
            const float kept = existingHeard ? e * float(1.0 - g) : 0.0f;
            out[i] = kept + float(g) * Mode::Full(e, c, ev, cv);
        }
    };
    auto clampedEnd = [&](int64_t position) {
        // Turns a position in the mixed range into an index in this block; ramps wholly before or
        // after the block shrink to nothing.
        return size_t(std::clamp<int64_t>(position - offset, 0, int64_t(count)));
    };
    ramp(clampedEnd(fade));
    // The flat middle, in vectorisable loops.
    const size_t middleEnd = clampedEnd(tailStart);
    // With no crossfade this covers the whole block, so the ramp never divides by a zero fade.
    if (i < middleEnd) {
        const size_t n = middleEnd - i;
        float* o = out + i;
        const float* e = existing ? existing + i : nullptr;
        const float* c = copied ? copied + i : nullptr;
        if (!c) {
            for (size_t k = 0; k < n; ++k)
                o[k] = Mode::Full(e ? e[k] : 0.0f, 0.0f, ev, cv);
        } else if (!e) {
            for (size_t k = 0; k < n; ++k)
                o[k] = Mode::Full(0.0f, c[k], ev, cv);
        } else {
            for (size_t k = 0; k < n; ++k)
                o[k] = Mode::Full(e[k], c[k], ev, cv);
        }
        i = middleEnd;
    }
    ramp(count);
}

} // namespace

void MixPaste(const MixPasteParams& params, int64_t offset, const float* existing, const float* copied, float* out,
              size_t count)
{
    if (count == 0)
        return;
    // Subtracting offset from length, rather than adding count to offset, avoids overflow for
    // large offsets.
    if (offset < 0 || params.length < 0 || int64_t(count) > params.length - offset)
        throw std::invalid_argument("mix paste range outside the mixed length");
    if (params.crossfadeLength < 0 || params.crossfadeLength > params.length / 2)
        throw std::invalid_argument("mix paste crossfade longer than half the mixed length");
    switch (params.mode) {
    case kMixPasteMode_Insert:
        // Nothing exists under inserted audio: its fades are against silence.
        Run<Insert>(params, offset, nullptr, copied, out, count, false);
        return;
    case kMixPasteMode_Overlap:
        Run<Overlap>(params, offset, existing, copied, out, count, true);
        return;
    case kMixPasteMode_Overwrite:
        Run<Overwrite>(params, offset, existing, copied, out, count, true);
        return;
    case kMixPasteMode_Modulate:
        Run<Modulate>(params, offset, existing, copied, out, count, true);
        return;
    default:
        throw std::invalid_argument("unknown mix paste mode");
    }
}

} // namespace dsp
