#pragma once
// Effects of earlier versions that built-in effects have replaced. Their presets carry the
// parameters as one array of normalised values ("Parameters", floats from 0 to 1, in the old
// effect's parameter order); the replacing effect keeps each parameter as a named "double" in its
// own units.

#include "zvcore/UTF16String.h"

namespace zvcore::proplist {
class PropList;
}

namespace hbe::effects {

extern const zvcore::UTF16String kVST2AnalogDelayComponentID;
extern const zvcore::UTF16String kVST2ChorusFlangerComponentID;
extern const zvcore::UTF16String kVST2ConvolutionReverbComponentID;
extern const zvcore::UTF16String kVST2DeEsserComponentID;
extern const zvcore::UTF16String kVST2DeHummerComponentID;
extern const zvcore::UTF16String kVST2GuitarSuiteComponentID;
extern const zvcore::UTF16String kVST2MultiBandCompressorComponentID;
extern const zvcore::UTF16String kVST2PhaserComponentID;
extern const zvcore::UTF16String kVST2SimpleMasteringComponentID;
extern const zvcore::UTF16String kVST2SingleBandCompressorComponentID;
extern const zvcore::UTF16String kVST2SurroundReverbComponentID;
extern const zvcore::UTF16String kVST2TubeModeledCompressorComponentID;
extern const zvcore::UTF16String kVST2VocalEnhancerComponentID;
extern const zvcore::UTF16String kVST2DistortionComponentID;
/// The loudness radar meter, which scripts may name in a rack; no effect of this host has it.
extern const zvcore::UTF16String kLoudnessRadarMeterComponentID;

/// The identifier of the effect that replaces `legacyID`; empty when nothing replaces it.
zvcore::UTF16String GetMappedLegacyFilterID(const zvcore::UTF16String& legacyID);

/// Rewrites one preset of the effect `legacyID` for its replacement, in place: the "Parameters"
/// array becomes one named value per parameter (values outside 0..1 are clamped; missing ones are
/// left out, extra ones dropped) and everything else is kept. False, leaving `data` alone, when
/// nothing replaces the effect or the preset holds no such array (it is already converted).
bool ConvertPresetDataForMappedLegacy(const zvcore::UTF16String& legacyID, zvcore::proplist::PropList& data);

} // namespace hbe::effects
