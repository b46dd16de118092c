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

bool IsPastFullScale(float x) { return x > 1.0f || x < -1.0f; }

#if defined(__SSE2__)
// -1 in the lanes past full scale, 0 in the others (NaN among them).
__m128i PastFullScale(__m128 x)
{
    return _mm_castps_si128(_mm_or_ps(_mm_cmpgt_ps(x, _mm_set1_ps(1.0f)), _mm_cmplt_ps(x, _mm_set1_ps(-1.0f))));
}

// The lanes' counts added; a lane counts at most a buffer's samples, far below 2^31.
size_t Sum(__m128i lanes)
{
    alignas(16) uint32_t v[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), lanes);
    return size_t(v[0]) + v[1] + v[2] + v[3];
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

size_t EncodePcm16(const float* in, size_t count, unsigned char* out)
{
    size_t i = 0, clipped = 0;
#if defined(__SSE2__)
    __m128i over = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        const __m128 x = _mm_loadu_ps(in + i), y = _mm_loadu_ps(in + i + 4);
        over = _mm_sub_epi32(over, PastFullScale(x));
        over = _mm_sub_epi32(over, PastFullScale(y));
        const __m128i a = _mm_srai_epi32(ToInt32x4(x), 16);
        const __m128i b = _mm_srai_epi32(ToInt32x4(y), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(a, b));
    }
    clipped = Sum(over);
#endif
    for (; i < count; ++i) {
        clipped += IsPastFullScale(in[i]);
        const int16_t v = int16_t(ToInt32(in[i]) >> 16);
        std::memcpy(out + 2 * i, &v, 2);
    }
    return clipped;
}

size_t EncodePcm24(const float* in, size_t count, unsigned char* out)
{
    size_t i = 0, clipped = 0;
#if defined(__SSE2__)
    __m128i over = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128 x = _mm_loadu_ps(in + i);
        over = _mm_sub_epi32(over, PastFullScale(x));
        alignas(16) int32_t v[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(v), ToInt32x4(x));
        for (int k = 0; k < 4; ++k)
            Put24(v[k], out + 3 * (i + size_t(k)));
    }
    clipped = Sum(over);
#endif
    for (; i < count; ++i) {
        clipped += IsPastFullScale(in[i]);
        Put24(ToInt32(in[i]), out + 3 * i);
    }
    return clipped;
}

size_t CountPastFullScale(const float* in, size_t count)
{
    size_t i = 0, clipped = 0;
#if defined(__SSE2__)
    __m128i over = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
        over = _mm_sub_epi32(over, PastFullScale(_mm_loadu_ps(in + i)));
    clipped = Sum(over);
#endif
    for (; i < count; ++i)
        clipped += IsPastFullScale(in[i]);
    return clipped;
}

} // namespace hbe::detail
