#include "SampleEncoding.h"

#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hbe::detail {

namespace {

// 2^31 as a float; float(INT32_MAX) is the same value.
constexpr float kScale = 2147483648.0f;

int32_t ToInt32(float x)
{
    const float t = x * kScale;
    if (t >= kScale)
        return INT32_MAX;
#if defined(__SSE2__)
    // The processor's conversion: nearest, ties to even; NaN and what lies below give INT32_MIN.
    return _mm_cvtss_si32(_mm_set_ss(t));
#else
    if (!(t > -kScale))
        return INT32_MIN;
    return int32_t(std::lrintf(t));
#endif
}

#if defined(__SSE2__)
// Four samples at once, as ToInt32 gives them.
__m128i ToInt32x4(__m128 x)
{
    const __m128 t = _mm_mul_ps(x, _mm_set1_ps(kScale));
    const __m128i r = _mm_cvtps_epi32(t);
    const __m128i over = _mm_castps_si128(_mm_cmpge_ps(t, _mm_set1_ps(kScale)));
    return _mm_or_si128(_mm_andnot_si128(over, r), _mm_and_si128(over, _mm_set1_epi32(INT32_MAX)));
}
#endif

void Put24(int32_t v, unsigned char* out)
{
    const uint32_t u = uint32_t(v) >> 8;
    out[0] = uint8_t(u);
    out[1] = uint8_t(u >> 8);
    out[2] = uint8_t(u >> 16);
}

} // namespace

void EncodePcm16(const float* in, size_t count, unsigned char* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_srai_epi32(ToInt32x4(_mm_loadu_ps(in + i)), 16);
        const __m128i b = _mm_srai_epi32(ToInt32x4(_mm_loadu_ps(in + i + 4)), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < count; ++i) {
        const int16_t v = int16_t(ToInt32(in[i]) >> 16);
        std::memcpy(out + 2 * i, &v, 2);
    }
}

void EncodePcm24(const float* in, size_t count, unsigned char* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        alignas(16) int32_t v[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(v), ToInt32x4(_mm_loadu_ps(in + i)));
        for (int k = 0; k < 4; ++k)
            Put24(v[k], out + 3 * (i + size_t(k)));
    }
#endif
    for (; i < count; ++i)
        Put24(ToInt32(in[i]), out + 3 * i);
}

} // namespace hbe::detail
