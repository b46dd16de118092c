#pragma once
// The ids of the built-in effects the sound panel drives, and the order of each one's parameters
// (the index SetParameter and GetParameter take).

#include "zvcore/UTF16String.h"

namespace zvaudiofilters {

inline const zvcore::UTF16String kTrackEQID = u"hv.TrackEQ";
inline const zvcore::UTF16String kDynamicsID = u"hv.Dynamics";
inline const zvcore::UTF16String kHardLimiterID = u"hv.HardLimiter";
inline const zvcore::UTF16String kHighPassID = u"hv.HighPass";
inline const zvcore::UTF16String kHumNotchID = u"hv.HumNotch";
inline const zvcore::UTF16String kDeEsserID = u"hv.DeEsser";
inline const zvcore::UTF16String kVocalEnhancerID = u"hv.VocalEnhancer";
inline const zvcore::UTF16String kNoiseGateID = u"hv.NoiseGate";
inline const zvcore::UTF16String kStereoWidthID = u"hv.StereoWidth";
inline const zvcore::UTF16String kReverbID = u"hv.Reverb";

namespace trackeq {
enum Param { kLowGainDb, kLowFrequencyHz, kMidGainDb, kMidFrequencyHz, kMidQ, kHighGainDb, kHighFrequencyHz };
}
namespace dynamics {
enum Param { kThresholdDb, kRatio, kAttackMs, kReleaseMs, kMakeupGainDb, kExpanderThresholdDb, kExpanderRatio };
}
namespace hardlimiter {
/// 4 links the channels' gain; 5 and 6 at 1.0 make the ceiling a true-peak ceiling.
enum Param { kCeilingDb, kInputGainDb, kLookAheadMs, kReleaseMs, kLinkChannels, kTruePeak, kTruePeakOversample };
}
namespace highpass {
/// Slope 0 is 12 dB per octave, 1 is 24.
enum Param { kCutoffHz, kSlope };
}
namespace humnotch {
enum Param { kFrequencyHz, kHarmonics, kQ };
}
namespace deesser {
/// Band only 0 lowers the whole signal, 1 only the band above the split.
enum Param { kThresholdDb, kSplitFrequencyHz, kRatio, kBandOnly };
}
namespace vocalenhancer {
enum Param { kAmount };
}
namespace noisegate {
enum Param { kThresholdDb, kReductionDb, kAttackMs, kReleaseMs };
}
namespace stereowidth {
enum Param { kWidthPercent };
}
namespace reverb {
enum Param { kRoomSize, kDamping, kPreDelayMs, kWetPercent, kDryPercent, kWidthPercent };
}

} // namespace zvaudiofilters
