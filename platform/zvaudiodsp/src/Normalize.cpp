#include "zvaudiodsp/Normalize.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zvaudiodsp/Gain.h"

namespace dsp {

void ChannelLevel::Add(const float* samples, size_t n)
{
    // Eight independent lanes (sample i goes to lane i % 8), reduced in lane order at the end, so
    // the result does not depend on how the loop is vectorised.
    constexpr size_t kLanes = 8;
    double sums[kLanes] = {};
    float mins[kLanes], maxs[kLanes];
    std::fill(mins, mins + kLanes, minimum);
    std::fill(maxs, maxs + kLanes, maximum);
    size_t i = 0;
#if defined(__SSE2__)
    // The compiler keeps `x < m ? x : m` scalar (it may not assume the minps rules), yet they are
    // exactly that expression, NaN and signed zeros included.
    {
        __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
        __m128 lo = _mm_set1_ps(minimum), lo2 = lo, hi = _mm_set1_ps(maximum), hi2 = hi;
        for (; i + kLanes <= n; i += kLanes) {
            const __m128 a = _mm_loadu_ps(samples + i);
            const __m128 b = _mm_loadu_ps(samples + i + 4);
            s0 = _mm_add_pd(s0, _mm_cvtps_pd(a));
            s1 = _mm_add_pd(s1, _mm_cvtps_pd(_mm_movehl_ps(a, a)));
            s2 = _mm_add_pd(s2, _mm_cvtps_pd(b));
            s3 = _mm_add_pd(s3, _mm_cvtps_pd(_mm_movehl_ps(b, b)));
            lo = _mm_min_ps(a, lo);
            lo2 = _mm_min_ps(b, lo2);
            hi = _mm_max_ps(a, hi);
            hi2 = _mm_max_ps(b, hi2);
        }
        _mm_storeu_pd(sums, s0);
        _mm_storeu_pd(sums + 2, s1);
        _mm_storeu_pd(sums + 4, s2);
        _mm_storeu_pd(sums + 6, s3);
        _mm_storeu_ps(mins, lo);
        _mm_storeu_ps(mins + 4, lo2);
        _mm_storeu_ps(maxs, hi);
        _mm_storeu_ps(maxs + 4, hi2);
    }
#else
    for (; i + kLanes <= n; i += kLanes)
        for (size_t l = 0; l < kLanes; ++l) {
            const float x = samples[i + l];
            sums[l] += double(x);
            mins[l] = x < mins[l] ? x : mins[l];
            maxs[l] = x > maxs[l] ? x : maxs[l];
        }
#endif
    for (; i < n; ++i) {
        const float x = samples[i];
        sums[0] += double(x);
        mins[0] = x < mins[0] ? x : mins[0];
        maxs[0] = x > maxs[0] ? x : maxs[0];
    }
    for (size_t l = 0; l < kLanes; ++l) {
        sum += sums[l];
        minimum = std::min(minimum, mins[l]);
        maximum = std::max(maximum, maxs[l]);
    }
    count += int64_t(n);
}

void ChannelLevel::Merge(const ChannelLevel& other)
{
    sum += other.sum;
    count += other.count;
    minimum = std::min(minimum, other.minimum);
    maximum = std::max(maximum, other.maximum);
}

namespace {

// A channel's plan before the gains are known: the mean taken out, the offset put in, and the
// extremes of the centred signal.
struct Plan {
    double mean = 0.0;
    double offset = 0.0;
    double high = 0.0; // largest centred value, >= 0
    double low = 0.0;  // smallest centred value, <= 0
    bool scalable = false;
    double gain = 1.0; // the gain meeting the target, when scalable
};

} // namespace

std::vector<ChannelScaling> ComputeNormalizeScaling(const NormalizeParams& params,
                                                    const std::vector<ChannelLevel>& levels)
{
    if (params.normalize && !(std::isfinite(params.normalizePercent) && params.normalizePercent > 0.0))
        throw std::invalid_argument("normalize value must be a positive percentage");
    if (params.dcAdjust && !std::isfinite(params.dcOffsetPercent))
        throw std::invalid_argument("DC offset must be a number");

    const double target = params.normalizePercent / 100.0;
    std::vector<Plan> plans(levels.size());
    for (size_t c = 0; c < levels.size(); ++c) {
        const ChannelLevel& level = levels[c];
        Plan& plan = plans[c];
        if (level.count <= 0 || !(level.minimum <= level.maximum))
            continue;
        if (params.dcAdjust) {
            plan.mean = level.sum / double(level.count);
            plan.offset = params.dcOffsetPercent / 100.0;
        }
        plan.high = std::max(0.0, double(level.maximum) - plan.mean);
        plan.low = std::min(0.0, double(level.minimum) - plan.mean);
        if (!params.normalize || (plan.high == 0.0 && plan.low == 0.0))
            continue;
        // Peak of the result as a function of the gain g: max(high * g + offset, -(low * g + offset)).
        double gain = std::numeric_limits<double>::infinity();
        if (plan.high > 0.0)
            gain = std::min(gain, (target - plan.offset) / plan.high);
        if (plan.low < 0.0)
            gain = std::min(gain, (target + plan.offset) / -plan.low);
        if (gain > 0.0 && std::isfinite(gain)) {
            plan.scalable = true;
            plan.gain = gain;
        }
    }

    double linked = std::numeric_limits<double>::infinity();
    if (params.linkChannels)
        for (const Plan& plan : plans)
            if (plan.scalable)
                linked = std::min(linked, plan.gain);

    std::vector<ChannelScaling> scalings(levels.size());
    for (size_t c = 0; c < plans.size(); ++c) {
        const Plan& plan = plans[c];
        double gain = 1.0;
        if (plan.scalable)
            gain = params.linkChannels ? linked : plan.gain;
        scalings[c].gain = float(gain);
        scalings[c].offset = float(plan.offset - plan.mean * gain);
    }
    return scalings;
}

void ApplyScaling(const ChannelScaling& scaling, const float* in, float* out, size_t count)
{
    ApplyGainAndOffset(scaling.gain, scaling.offset, in, out, count);
}

} // namespace dsp
