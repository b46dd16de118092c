#include "zvaudiodsp/spectral/FillIn.h"

#include <algorithm>

#include "zvaudiodsp/spectral/Repair.h"

namespace dsp {

namespace {

// The rate the interpolation is asked at: every gap up to the maximum is then short enough for
// the sample-by-sample branch, whatever the caller's own rate.
constexpr int kNominalRate = 192000;

} // namespace

bool CFillIn::Init(int context, int)
{
    if (context < 1)
        return false;
    context_ = context;
    return true;
}

bool CFillIn::FillInNow(int first, int end, float* samples, float*, float, float, bool*)
{
    if (context_ < 1 || !samples || first < context_ || end <= first || end - first > GetMaximumLength())
        return false;
    // The repair's source is the caller's context, the gap and the context after it.
    float* const window = samples + (first - context_);
    spectral::RepairSettings settings;
    settings.sampleRate = kNominalRate;
    settings.channelCount = 1;
    settings.start = context_;
    settings.length = end - first;
    settings.sourceLength = int64_t(end - first) + 2 * int64_t(context_);
    const auto reader = [window](int, int64_t position, int64_t count, float* out) {
        std::copy(window + position, window + position + count, out);
        return true;
    };
    const auto sink = [window](int, int64_t position, int64_t count, const float* filled) {
        std::copy(filled, filled + count, window + position);
        return true;
    };
    if (!spectral::IsInterpolatedRepair(settings))
        return false;
    return spectral::Repair(settings, reader, sink);
}

} // namespace dsp
