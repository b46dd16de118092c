/*
 * Looks up the target loudness, tolerance and true peak limit of a loudness standard. The getters
 * share one search; for an unknown standard they return false and leave the output argument
 * unchanged.
 */
#include "zvaudiodsp/Loudness.h"

namespace dsp::loudness {

namespace {

// The tolerance applies to both sides of the target: -23 with 0.5 allows -23.5 to -22.5.
struct StandardValues {
    double target;
    double tolerance;
    double maxTruePeak;
};

// ATSC A/85: -24 LKFS within 2 LU, peaks at -2 dBTP. EBU R 128: -23 LUFS within 0.5 LU, -1 dBTP.
constexpr StandardValues kStandards[] = {
    {-24.0, 2.0, -2.0},
    {-23.0, 0.5, -1.0},
};

// The constant is used directly as the index, so the table's order must match the constants'
// values.
const StandardValues* Find(int standard)
{
    if (standard == kLoudnessStandard_ATSC_A85 || standard == kLoudnessStandard_EBU_R128)
        return &kStandards[standard];
    return nullptr;
}

} // namespace

bool GetTargetLoudnessForLoudnessStandard(int standard, double& out)
{
    const StandardValues* values = Find(standard);
    if (values)
        out = values->target;
    return values != nullptr;
}

bool GetLoudnessToleranceForLoudnessStandard(int standard, double& out)
{
    const StandardValues* values = Find(standard);
    if (values)
        out = values->tolerance;
    return values != nullptr;
}

bool GetMaxTruePeakLevelForLoudnessStandard(int standard, double& out)
{
    const StandardValues* values = Find(standard);
    if (values)
        out = values->maxTruePeak;
    return values != nullptr;
}

} // namespace dsp::loudness
