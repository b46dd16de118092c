#pragma once
// The fixed parameter tables of the sections: parameter i of a table is parameter ID i. The
// library's own configurations define their parameters from these tables.

#include <string>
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

struct SectionModelRestorationParams {
    enum Param {
        kEnabled = 0,
        kNoise = 1,
        kNoiseAmount = 2, ///< %
        kHum = 3,
        kHumFrequency = 4, ///< 0 for 50 Hz, 1 for 60 Hz
        kHumAmount = 5,    ///< %
        kRumble = 6,
        kRumbleAmount = 7, ///< %
        kSibilance = 8,
        kSibilanceAmount = 9, ///< %
        kNumParams
    };
    static const std::vector<ParamDefinition> sParamDefinitions;
};

struct SectionModelClarityParams {
    enum Param {
        kEnabled = 0,
        kDynamics = 1,
        kDynamicsAmount = 2, ///< %
        kEQ = 3,
        kEQAmount = 4, ///< %
        kEQPreset = 5, ///< index into the configuration's EQ presets
        kVocalEnhancer = 6,
        kVocalEnhancerAmount = 7, ///< %
        kDynamicsAttack = 8,      ///< ms
        kDynamicsRelease = 9,     ///< ms
        kEQLowEmphasis = 10,
        kEQMidEmphasis = 11,
        kEQHighEmphasis = 12,
        kEQLowFrequency = 13,  ///< Hz
        kEQHighFrequency = 14, ///< Hz
        kExpanderRatio = 15,
        kDynamicsMakeup = 16, ///< dB
        kEQMidQ = 17,
        kAnalysisStatus = 18, ///< read-only, 0 to 3
        kReanalyze = 19,
        kNumParams
    };
    static const std::vector<ParamDefinition> sParamDefinitions;
};

struct SectionModelVolumeParams {
    enum Param {
        kEnabled = 0,
        kGainOn = 1,
        kGain = 2, ///< dB
        kNumParams
    };
    static const std::vector<ParamDefinition> sParamDefinitions;
};

struct SectionModelSoundEffectsParams {
    enum Param {
        kEnabled = 0,
        kReverb = 1,
        kReverbAmount = 2, ///< %
        kReverbPreset = 3, ///< index into the configuration's reverb presets
        kNumParams
    };
    static const std::vector<ParamDefinition> sParamDefinitions;
};

struct SectionModelStereoWidthParams {
    enum Param {
        kEnabled = 0,
        kWidthOn = 1,
        kWidth = 2, ///< %
        kNumParams
    };
    static const std::vector<ParamDefinition> sParamDefinitions;
};

/// The table of a model name (kModelLoudness ...); null for a name that is none of the eight.
const std::vector<ParamDefinition>* GetSectionParamDefinitions(const std::string& model);

} // namespace tonewise
