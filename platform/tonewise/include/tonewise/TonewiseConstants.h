#pragma once
// The library's fixed texts: where a clip keeps its panel values, the keys of the three clip
// settings, the unknown mode, the session property of the configuration presets, the panel's action
// types and the display-name keys of the mix types.

#include <string>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/ImmutableString.h"

namespace tonewise {

/// The clip property under which every panel value of a clip is nested.
extern const zvcore::utility::ImmutableString kBasicAdjustmentsProperty;
/// Keys of the clip's mix type (an int), adjustments mode (text) and user preset (GUID text).
extern const std::string kClipTypeKey;
extern const std::string kAdjustmentsModeKey;
extern const std::string kClipPresetGuidKey;
/// The mode of a clip that has none; it stands for mix type 0.
extern const std::string kAdjustmentsModeUnknown;
/// The session property holding the configuration presets (JSON text).
extern const std::string kSessionPropertyKey_Configurations;

/// Action types of the panel's actions.
extern const zvcore::UTF16String kActionType_SetSectionModelParam;
extern const zvcore::UTF16String kActionType_SetMixTypeModelParam;
extern const zvcore::UTF16String kActionType_SetClipLoudness;

/// Localisation keys (with their default text) of the mix types 0 to 6.
extern const char* const kClipTypeNameNotSetStr;
extern const char* const kClipTypeNameDialogStr;
extern const char* const kClipTypeNameMusicStr;
extern const char* const kClipTypeNameBackgroundMusicStr;
extern const char* const kClipTypeNameSFXStr;
extern const char* const kClipTypeNameAmbienceStr;
extern const char* const kClipTypeNameOtherStr;

} // namespace tonewise
