#pragma once
// The identifiers of the audio components, as effects report them (AudioFilter::GetID) and as the
// filter factory makes them. Amplify is the effects host's own built-in effect.

#include "zvcore/UTF16String.h"

namespace hvc::components {

extern const zvcore::UTF16String kAmplifyComponentID;
extern const zvcore::UTF16String kAutoPhaseCorrectionComponentID;
extern const zvcore::UTF16String kCenterChannelExtractComponentID;
extern const zvcore::UTF16String kChannelMixerComponentID;
extern const zvcore::UTF16String kChorusComponentID;
extern const zvcore::UTF16String kDelayComponentID;
extern const zvcore::UTF16String kEchoComponentID;
extern const zvcore::UTF16String kFrequencyBandSplitterComponentID;
extern const zvcore::UTF16String kFullReverbComponentID;
extern const zvcore::UTF16String kGraphicPhaseShifterComponentID;
extern const zvcore::UTF16String kIntraClipComponentComponentID;
extern const zvcore::UTF16String kMusicRetargetComponentID;
extern const zvcore::UTF16String kNoiseComponentID;
extern const zvcore::UTF16String kNoiseReductionComponentID;
extern const zvcore::UTF16String kPitchCorrectComponentID;
extern const zvcore::UTF16String kReverbComponentID;
extern const zvcore::UTF16String kSoundRemovalComponentID;
extern const zvcore::UTF16String kSpeechComponentID;
extern const zvcore::UTF16String kStretchComponentID;
extern const zvcore::UTF16String kTonesComponentID;

/// Registers the components this library makes with the filter factory
/// (`zvaudiofilterhost::AudioFilterFactory`): the stretch, the tone and noise generators, the
/// noise reduction, the dynamic sound removal, the frequency band splitter (its settings) and the
/// remix filter. Runs when the library loads; calling it again does nothing. The other
/// identifiers name components this library does not make: the factory gives null for them.
void RegisterComponents();

} // namespace hvc::components
