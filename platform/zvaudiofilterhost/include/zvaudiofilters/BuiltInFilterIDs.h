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

// The effects scripts may name in a rack (with the audio components' own). Where the host has an
// effect of that kind, the identifier is that effect's; the others are known to no effect here.
inline const zvcore::UTF16String kLegacyDeEsserID = kDeEsserID;
inline const zvcore::UTF16String kLegacyMultiBandCompressorID = u"hv.MultiBandCompressor";
inline const zvcore::UTF16String kLegacySingleBandCompressorID = u"hv.SingleBandCompressor";
inline const zvcore::UTF16String kLegacyTubeModeledCompressorID = u"hv.TubeModeledCompressor";
inline const zvcore::UTF16String kLegacyAnalogDelayID = u"hv.AnalogDelay";
inline const zvcore::UTF16String kFFTFilterID = u"hv.FFTFilter";
inline const zvcore::UTF16String kGraphicEQ10BandsID = u"hv.GraphicEQ10";
inline const zvcore::UTF16String kGraphicEQ20BandsID = u"hv.GraphicEQ20";
inline const zvcore::UTF16String kGraphicEQ30BandsID = u"hv.GraphicEQ30";
inline const zvcore::UTF16String kNotchFilterID = u"hv.NotchFilter";
inline const zvcore::UTF16String kParametricEQID = u"hv.ParametricEQ";
inline const zvcore::UTF16String kScientificFilterID = u"hv.ScientificFilter";
inline const zvcore::UTF16String kLegacyChorusFlangerID = u"hv.ChorusFlanger";
inline const zvcore::UTF16String kFlangerID = u"hv.Flanger";
inline const zvcore::UTF16String kLegacyPhaserID = u"hv.Phaser";
inline const zvcore::UTF16String kAdaptiveNoiseReductionID = u"hv.AdaptiveNoiseReduction";
inline const zvcore::UTF16String kAutoClickRemoverID = u"hv.AutomaticClickRemover";
inline const zvcore::UTF16String kLegacyDeHummerID = u"hv.DeHummer";
inline const zvcore::UTF16String kLegacyConvolutionReverbID = u"hv.ConvolutionReverb";
inline const zvcore::UTF16String kStudioReverbID = kReverbID;
inline const zvcore::UTF16String kLegacySurroundReverbID = u"hv.SurroundReverb";
inline const zvcore::UTF16String kLegacyDistortionID = u"hv.Distortion";
inline const zvcore::UTF16String kLegacyGuitarSuiteID = u"hv.GuitarSuite";
inline const zvcore::UTF16String kLegacySimpleMasteringID = u"hv.SimpleMastering";
inline const zvcore::UTF16String kLegacyVocalEnhancerID = kVocalEnhancerID;
inline const zvcore::UTF16String kStereoExpanderID = u"hv.StereoExpander";
inline const zvcore::UTF16String kPitchShiftID = u"hv.PitchShift";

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
