/*
 * Turns float samples into integer PCM of several depths and counts the samples beyond full scale.
 * Vector loops take as many samples as fit their width, and scalar loops finish the rest by the
 * same rule, so the result does not depend on where the split falls. One stereo path can first
 * round chosen planes to the 16-bit grid as dsp::Requantize does, picking the widest instructions
 * the processor supports. The plain encoders break ties to even, while the rounded path sends
 * halves upward.
 */
#include "SampleEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "zvaudiodsp/DepthReducer.h"

namespace hbe::detail {

namespace {

// The integer of `bits` bits nearest to x at full scale 2^(bits-1), clipped to the depth's range.
int32_t Quantize(float x, float scale)
{
    float t = x * scale;
    // Without this test a NaN would turn into the lowest level, since fmax returns its other
    // argument.
    if (std::isnan(t))
        return 0;
    // The top is one level below the scale: at 16 bits, 1.0 gives 32768 and is cut to 32767, while
    // -1.0 gives -32768 and fits.
    t = std::fmin(std::fmax(t, -scale), scale - 1.0f);
    return int32_t(std::lrintf(t)); // the processor's rounding: nearest, ties to even
}

#if defined(__SSE2__)
// Four samples at once, as Quantize gives them.
__m128i QuantizeX4(__m128 x, float scale)
{
    __m128 t = _mm_mul_ps(x, _mm_set1_ps(scale));
    t = _mm_and_ps(t, _mm_cmpord_ps(t, t)); // NaN: 0
    t = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(-scale)), _mm_set1_ps(scale - 1.0f));
    // Rounds by the processor's current mode, as lrintf does, so vector and scalar samples agree.
    return _mm_cvtps_epi32(t);
}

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

// Exactly 1.0 is not counted, although it is lowered by one level when encoded; a NaN is not
// counted either.
bool IsPastFullScale(float x) { return x > 1.0f || x < -1.0f; }

constexpr float kScale8 = 128.0f;
constexpr float kScale16 = 32768.0f;
constexpr float kScale24 = 8388608.0f;

// Writes the low three bytes, lowest first, whatever the machine's byte order; -2 becomes FE FF
// FF.
void Put24(int32_t v, unsigned char* out)
{
    const uint32_t u = uint32_t(v);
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
        // A lane past full scale holds -1, so subtracting it adds one to that lane's count.
        over = _mm_sub_epi32(over, PastFullScale(x));
        over = _mm_sub_epi32(over, PastFullScale(y));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         _mm_packs_epi32(QuantizeX4(x, kScale16), QuantizeX4(y, kScale16)));
    }
    clipped = Sum(over);
#endif
    // Takes the last samples that do not fill a block of eight, or all of them where there is no
    // SSE2.
    for (; i < count; ++i) {
        clipped += IsPastFullScale(in[i]);
        const int16_t v = int16_t(Quantize(in[i], kScale16));
        // Copied bytewise because `out` need not be aligned for 16-bit values.
        std::memcpy(out + 2 * i, &v, 2);
    }
    return clipped;
}

// Interleaves one or two planes into 16-bit frames. Past the mono case it reads exactly two planes
// and writes four bytes a frame, so `channels` must be 1 or 2.
size_t EncodePcm16Planar(const float* const* planes, int channels, size_t frames, unsigned char* out)
{
    if (channels == 1)
        return EncodePcm16(planes[0], frames, out);
    const float* left = planes[0];
    const float* right = planes[1];
    size_t i = 0, clipped = 0;
#if defined(__SSE2__)
    __m128i over = _mm_setzero_si128();
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        over = _mm_sub_epi32(over, PastFullScale(l));
        over = _mm_sub_epi32(over, PastFullScale(r));
        // Clipped to the depth's range already: the packing saturates nothing.
        const __m128i l16 = _mm_packs_epi32(QuantizeX4(l, kScale16), _mm_setzero_si128());
        // Each pack leaves four values in the low half, and interleaving those halves gives l0 r0
        // l1 r1 and so on.
        const __m128i r16 = _mm_packs_epi32(QuantizeX4(r, kScale16), _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_unpacklo_epi16(l16, r16));
    }
    clipped = Sum(over);
#endif
    for (; i < frames; ++i) {
        // Both channels count separately, so one frame can add 2.
        clipped += IsPastFullScale(left[i]) + IsPastFullScale(right[i]);
        const int16_t v[2] = {int16_t(Quantize(left[i], kScale16)), int16_t(Quantize(right[i], kScale16))};
        std::memcpy(out + 4 * i, v, 4);
    }
    return clipped;
}

namespace {

#if defined(__x86_64__)
// The 16-bit levels dsp::Requantize rounds four samples onto, as integers, in its steps (its
// vector code's): floor(t + 0.5) as floor(t) plus one where t's fraction is a half or more,
// clipped to the grid; infinities clip, a NaN becomes silence as EncodePcm16 writes it.
__attribute__((target("sse4.1"))) __m128i RoundedLevelsX4(__m128 x)
{
    const __m128 t = _mm_mul_ps(x, _mm_set1_ps(kScale16));
    const __m128 down = _mm_floor_ps(t);
    // A t of 2.5 has the floor 2 and the fraction 0.5 and gives 3, where Quantize would give 2.
    // For an infinity the difference is NaN, the comparison fails, and the infinity stays for the
    // clipping below.
    __m128 level = _mm_add_ps(down, _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(t, down), _mm_set1_ps(0.5f)), _mm_set1_ps(1.0f)));
    level = _mm_blendv_ps(level, _mm_set1_ps(-kScale16), _mm_cmplt_ps(level, _mm_set1_ps(-kScale16)));
    level = _mm_blendv_ps(level, _mm_set1_ps(kScale16 - 1.0f), _mm_cmpgt_ps(level, _mm_set1_ps(kScale16 - 1.0f)));
    // Comparisons with a NaN are false, so it comes through both blends unchanged and is zeroed
    // here.
    level = _mm_and_ps(level, _mm_cmpord_ps(level, level));
    return _mm_cvtps_epi32(level);
}

// The flags are fixed at compile time, so the loop carries no test per plane. `i` enters as the
// first frame to do and leaves as the first one not done. Only planes that are not rounded add to
// the returned count.
template <bool RoundLeft, bool RoundRight>
__attribute__((target("sse4.1"))) size_t EncodeStereoRoundedVector(const float* left, const float* right,
                                                                  size_t frames, unsigned char* out, size_t& i)
{
    __m128i over = _mm_setzero_si128();
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        __m128i l32, r32;
        if constexpr (RoundLeft) {
            l32 = RoundedLevelsX4(l);
        } else {
            over = _mm_sub_epi32(over, PastFullScale(l));
            l32 = QuantizeX4(l, kScale16);
        }
        if constexpr (RoundRight) {
            r32 = RoundedLevelsX4(r);
        } else {
            over = _mm_sub_epi32(over, PastFullScale(r));
            r32 = QuantizeX4(r, kScale16);
        }
        const __m128i l16 = _mm_packs_epi32(l32, _mm_setzero_si128());
        const __m128i r16 = _mm_packs_epi32(r32, _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_unpacklo_epi16(l16, r16));
    }
    return Sum(over);
}

// Continues from `i` and leaves it at the first sample not encoded, for the slower path to take
// up.
__attribute__((target("sse4.1"))) void EncodeMonoRoundedVector(const float* in, size_t count, unsigned char* out, size_t& i)
{
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         _mm_packs_epi32(RoundedLevelsX4(_mm_loadu_ps(in + i)), RoundedLevelsX4(_mm_loadu_ps(in + i + 4))));
}

// Eight samples at once where the processor has the wider registers, as RoundedLevelsX4 makes
// them.
__attribute__((target("avx2"))) __m256i RoundedLevelsX8(__m256 x)
{
    const __m256 t = _mm256_mul_ps(x, _mm256_set1_ps(kScale16));
    const __m256 down = _mm256_floor_ps(t);
    const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(t, down), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
    __m256 level = _mm256_add_ps(down, _mm256_and_ps(up, _mm256_set1_ps(1.0f)));
    const __m256 lowest = _mm256_set1_ps(-kScale16), highest = _mm256_set1_ps(kScale16 - 1.0f);
    level = _mm256_blendv_ps(level, lowest, _mm256_cmp_ps(level, lowest, _CMP_LT_OQ));
    level = _mm256_blendv_ps(level, highest, _mm256_cmp_ps(level, highest, _CMP_GT_OQ));
    level = _mm256_and_ps(level, _mm256_cmp_ps(level, level, _CMP_ORD_Q));
    return _mm256_cvtps_epi32(level);
}

// Every plane rounded (the usual case: a whole document converted), eight frames at a time.
__attribute__((target("avx2"))) void EncodeAllRoundedWide(const float* const* planes, int channels, size_t frames,
                                                          unsigned char* out, size_t& i)
{
    if (channels == 1) {
        for (; i + 16 <= frames; i += 16) {
            // The pack yields a0-3 b0-3 a4-7 b4-7; the permutation swaps the two middle quarters
            // to restore a0-7 b0-7.
            const __m256i a = RoundedLevelsX8(_mm256_loadu_ps(planes[0] + i));
            const __m256i b = RoundedLevelsX8(_mm256_loadu_ps(planes[0] + i + 8));
            // The packing works within each half: its halves put back in order.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                                _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8));
        }
        return;
    }
    // The low unpack holds frames 0, 1, 4, 5 and the high one 2, 3, 6, 7. Packing within halves
    // joins 0 to 3 and then 4 to 7, so no permutation is needed here.
    for (; i + 8 <= frames; i += 8) {
        const __m256i l = RoundedLevelsX8(_mm256_loadu_ps(planes[0] + i));
        const __m256i r = RoundedLevelsX8(_mm256_loadu_ps(planes[1] + i));
        // Within each half: l r pairs of its four frames, packed in frame order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                            _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r)));
    }
}
#endif

// The frames [from, frames) the slow way: each rounded plane rounded by dsp::Requantize itself,
// a piece at a time, then encoded as EncodePcm16Planar encodes.
size_t EncodeRoundedRest(const float* const* planes, const bool* rounded, int channels, size_t from, size_t frames,
                         unsigned char* out)
{
    // Bounds the rounding buffers on the stack to two planes of 1024 floats, 8 KB, however long
    // the input is.
    constexpr size_t kPiece = 1024;
    float buffers[2][kPiece];
    size_t clipped = 0;
    for (size_t at = from; at < frames; at += kPiece) {
        const size_t n = std::min(kPiece, frames - at);
        const float* piece[2] = {};
        for (int c = 0; c < channels; ++c) {
            // A plane that is not rounded is read where it lies; only rounded ones go through a
            // buffer, leaving the caller's samples unchanged.
            piece[c] = planes[c] + at;
            if (rounded[c]) {
                dsp::Requantize(16, planes[c] + at, buffers[c], n);
                piece[c] = buffers[c];
            }
        }
        clipped += EncodePcm16Planar(piece, channels, n, out + 2 * size_t(channels) * at);
    }
    return clipped;
}

} // namespace

size_t EncodePcm16PlanarRounded(const float* const* planes, const bool* rounded, int channels, size_t frames,
                                unsigned char* out)
{
    size_t i = 0, clipped = 0;
#if defined(__x86_64__)
    // The processor is asked once and the answers kept. They guard the calls below, whose
    // instructions would fault on a processor without them.
    static const bool vector = __builtin_cpu_supports("sse4.1");
    static const bool wide = __builtin_cpu_supports("avx2");
    // The stages share `i` and run from widest to narrowest. For 45 stereo frames with both planes
    // rounded and AVX2 present, this one does 40, the four-frame loop 4, and the rest 1.
    if (wide && rounded[0] && (channels == 1 || rounded[1]))
        EncodeAllRoundedWide(planes, channels, frames, out, i);
    if (vector) {
        if (channels == 1) {
            if (rounded[0])
                EncodeMonoRoundedVector(planes[0], frames, out, i);
        } else if (rounded[0] && rounded[1]) {
            clipped = EncodeStereoRoundedVector<true, true>(planes[0], planes[1], frames, out, i);
        } else if (rounded[0]) {
            clipped = EncodeStereoRoundedVector<true, false>(planes[0], planes[1], frames, out, i);
        } else if (rounded[1]) {
            clipped = EncodeStereoRoundedVector<false, true>(planes[0], planes[1], frames, out, i);
        }
    }
#endif
    // With no plane rounded, `i` is still 0 and the rest encodes everything.
    return clipped + EncodeRoundedRest(planes, rounded, channels, i, frames, out);
}

size_t EncodePcm24(const float* in, size_t count, unsigned char* out)
{
    size_t i = 0, clipped = 0;
#if defined(__SSE2__)
    __m128i over = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128 x = _mm_loadu_ps(in + i);
        over = _mm_sub_epi32(over, PastFullScale(x));
        // Three-byte samples have no matching vector store, so the four levels go through memory
        // and are written one by one.
        alignas(16) int32_t v[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(v), QuantizeX4(x, kScale24));
        for (int k = 0; k < 4; ++k)
            Put24(v[k], out + 3 * (i + size_t(k)));
    }
    clipped = Sum(over);
#endif
    for (; i < count; ++i) {
        clipped += IsPastFullScale(in[i]);
        Put24(Quantize(in[i], kScale24), out + 3 * i);
    }
    return clipped;
}

size_t EncodePcmU8(const float* in, size_t count, unsigned char* out)
{
    size_t clipped = 0;
    for (size_t i = 0; i < count; ++i) {
        clipped += IsPastFullScale(in[i]);
        // Eight-bit samples are unsigned around 128: -1.0 gives 0, silence 128, and 1.0 is cut to
        // 127 and gives 255.
        out[i] = uint8_t(Quantize(in[i], kScale8) + 128);
    }
    return clipped;
}

size_t EncodeLeftJustified(const float* in, size_t count, int bits, int32_t* out)
{
    const float scale = float(int32_t(1) << (bits - 1));
    const int shift = 32 - bits;
    size_t i = 0, clipped = 0;
#if defined(__SSE2__)
    __m128i over = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128 x = _mm_loadu_ps(in + i);
        over = _mm_sub_epi32(over, PastFullScale(x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sll_epi32(QuantizeX4(x, scale), _mm_cvtsi32_si128(shift)));
    }
    clipped = Sum(over);
#endif
    for (; i < count; ++i) {
        clipped += IsPastFullScale(in[i]);
        // Shifted as unsigned, since shifting a negative value left is undefined before C++20.
        out[i] = int32_t(uint32_t(Quantize(in[i], scale)) << shift);
    }
    return clipped;
}

// Counts without encoding, by the same test as the encoders, so it matches the number EncodePcm16
// returns for the same samples.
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
