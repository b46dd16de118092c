#pragma once
// The fixed names of the sound panel's stored items, sections, models and controls, and its
// developer switches. Paths in a clip's property list are made of them (SectionModelHelpers.h).

namespace app::Tonewise {

// The last element of a path: what is stored there.
inline constexpr const char* kEnabledKey = "Enabled"; ///< bool: a section or one component on
inline constexpr const char* kUUIDKey = "UUID";       ///< text: the GUID of a control's effect
inline constexpr const char* kValueKey = "Value";     ///< float: a parameter's physical value

// Section keys, the first element of every path.
inline constexpr const char* kClaritySectionKey = "ClaritySection";
inline constexpr const char* kDurationSectionKey = "DurationSection";
inline constexpr const char* kLoudnessSectionKey = "LoudnessSection";
inline constexpr const char* kPanSectionKey = "PanSection";
inline constexpr const char* kRestorationSectionKey = "RestorationSection";
inline constexpr const char* kSoundEffectsSectionKey = "SoundEffectsSection";
inline constexpr const char* kStereoWidthSectionKey = "StereoWidthSection";
inline constexpr const char* kVolumeSectionKey = "VolumeSection";

// Control keys and the sections' own keys.
inline constexpr const char* kDynamicsKey = "Dynamics";
inline constexpr const char* kEQKey = "EQ";
inline constexpr const char* kVocalEnhancerKey = "VocalEnhancer";
inline constexpr const char* kEQAmountKey = "EQ.Amount";
inline constexpr const char* kAnalysisStatusKey = "AnalysisStatus";
inline constexpr const char* kUsedClipGainValueKey = "UsedClipGainValue";
inline constexpr const char* kRMSAvgKey = "RMSAvg";
inline constexpr const char* kRMSMinKey = "RMSMin";
inline constexpr const char* kTargetDurationKey = "TargetDuration";
inline constexpr const char* kAutoLoudnessEnabledKey = "AutoLoudnessEnabled";
inline constexpr const char* kAdjustLoudnessEnabledKey = "AdjustLoudnessEnabled";
inline constexpr const char* kMeasuredLoudnessKey = "MeasuredLoudness";
inline constexpr const char* kRequestedLoudnessKey = "RequestedLoudness";
inline constexpr const char* kPanKey = "Pan";
inline constexpr const char* kReduceNoiseKey = "ReduceNoise";
inline constexpr const char* kReduceHumKey = "ReduceHum";
inline constexpr const char* kReduceRumbleKey = "ReduceRumble";
inline constexpr const char* kReduceSibilanceKey = "ReduceSibilance";
inline constexpr const char* kReverbKey = "Reverb";
inline constexpr const char* kStereoWidthKey = "StereoWidth";
inline constexpr const char* kGainKey = "Gain";

// Developer switches (on only when their text is exactly "true").
inline constexpr const char* kSwitchRemoveComponentWhenDisabled = "Tonewise.RemoveComponentWhenDisabled";
inline constexpr const char* kSwitchRemoveComponentsWhenSectionDisabled = "Tonewise.RemoveComponentsWhenSectionDisabled";
inline constexpr const char* kSwitchRemoveDisabledComponentsOnStopPlayback =
    "Tonewise.RemoveDisabledComponentsOnStopPlayback";
inline constexpr const char* kSwitchTriggerPrerenderForExpensiveEffects = "Tonewise.TriggerPrerenderForExpensiveEffects";

} // namespace app::Tonewise
