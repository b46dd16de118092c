/*
 * Copies samples unchanged between per-channel buffers and one interleaved buffer, the two
 * functions being inverses. Each takes its path by channel count: a block copy for one, a single
 * loop for two, one strided pass per channel for more. The caller owns all buffers, with room for
 * count * channels floats interleaved.
 */
#include "SampleLayout.h"

#include <cstring>

namespace hbe::detail {

void Interleave(const float* const* planes, int64_t count, int channels, float* out)
{
    if (channels == 1) {
        std::memcpy(out, planes[0], size_t(count) * sizeof(float));
    } else if (channels == 2) {
        // __restrict promises the compiler that the buffers do not overlap, so interleaving in
        // place is not allowed.
        const float* __restrict left = planes[0];
        const float* __restrict right = planes[1];
        float* __restrict o = out;
        for (int64_t i = 0; i < count; ++i) {
            o[2 * i] = left[i];
            o[2 * i + 1] = right[i];
        }
    } else {
        for (int c = 0; c < channels; ++c) {
            const float* __restrict p = planes[c];
            float* __restrict o = out + c;
            for (int64_t i = 0; i < count; ++i)
                o[i * channels] = p[i];
        }
    }
}

void Deinterleave(const float* in, int64_t count, int channels, float* const* planes)
{
    if (channels == 1) {
        std::memcpy(planes[0], in, size_t(count) * sizeof(float));
    } else if (channels == 2) {
        const float* __restrict i2 = in;
        float* __restrict left = planes[0];
        float* __restrict right = planes[1];
        for (int64_t i = 0; i < count; ++i) {
            left[i] = i2[2 * i];
            right[i] = i2[2 * i + 1];
        }
    } else {
        // With 3 channels, channel 1 starts at in + 1, and its frame 2 comes from in[7].
        for (int c = 0; c < channels; ++c) {
            const float* __restrict p = in + c;
            float* __restrict o = planes[c];
            for (int64_t i = 0; i < count; ++i)
                o[i] = p[i * channels];
        }
    }
}

} // namespace hbe::detail
