#pragma once
// The fixed parameter tables of the sections whose models the application writes itself.

#include <vector>

#include "tonewise/ParamDefinition.h"

namespace tonewise {

struct SectionModelDurationParams {
    enum Param {
        kEnabled = 0,
        kTargetDuration = 1, ///< seconds; normalised 0 clears the target
        kMethod = 2,         ///< below 0.5 remix, otherwise stretch
        kRemixSwitch = 3,
        kSampleRate = 4,     ///< Hz of the session
        kMinTarget = 5,      ///< seconds
        kMaxTarget = 6,      ///< seconds
        kRemixSmoothness = 7,
        kNumParams
    };
    static const std::vector<ParamDefinition> sParamDefinitions;
};

struct SectionModelLoudnessParams {
    enum Param {
        kEnabled = 0,
        kAutoMatch = 1,
        kMeasuredLoudness = 2, ///< read-only, in the match type's unit
        kLoudnessAfterGain = 3, ///< read-only
        kAnalysisStatus = 4,    ///< read-only, 0 to 3
        kDiscardMeasurement = 5,
        kNumParams
    };
    static const std::vector<ParamDefinition> sParamDefinitions;
};

struct SectionModelPanParams {
    enum Param {
        kEnabled = 0,
        kPan = 1,    ///< 0 left, 0.5 centre, 1 right
        kLocked = 2, ///< read-only
        kNumParams
    };
    static const std::vector<ParamDefinition> sParamDefinitions;
};

} // namespace tonewise
