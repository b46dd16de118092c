/*
 * Defines the property keys, action type names and clip type display strings shared by the
 * library, and maps a clip type number to its display string.
 */
#include "tonewise/ClipType.h"
#include "tonewise/TonewiseConstants.h"

namespace tonewise {

const zvcore::utility::ImmutableString kBasicAdjustmentsProperty("BasicAdjustments");
// These std::string objects may be constructed during static initialisation, so another file's
// static initialiser must not rely on them. The character pointers further down are
// constant-initialised and ready earlier.
const std::string kClipTypeKey = "ClipType";
const std::string kAdjustmentsModeKey = "AdjustmentsMode";
const std::string kClipPresetGuidKey = "ClipPresetGuid";
// Equals none of the default modes' ids, so looking it up among them finds no descriptor.
const std::string kAdjustmentsModeUnknown = "mode_unknown";
const std::string kSessionPropertyKey_Configurations = "TonewiseConfigurations";

const zvcore::UTF16String kActionType_SetSectionModelParam = u"tonewise.SetSectionModelParam";
const zvcore::UTF16String kActionType_SetMixTypeModelParam = u"tonewise.SetMixTypeModelParam";
const zvcore::UTF16String kActionType_SetClipLoudness = u"tonewise.SetClipLoudness";

// Each string joins a key path and, after the equals sign, its English text.
const char* const kClipTypeNameNotSetStr = "$$$/tonewise/ClipType/NotSet=Not Set";
const char* const kClipTypeNameDialogStr = "$$$/tonewise/ClipType/Dialog=Dialogue";
const char* const kClipTypeNameMusicStr = "$$$/tonewise/ClipType/Music=Music";
const char* const kClipTypeNameBackgroundMusicStr = "$$$/tonewise/ClipType/BackgroundMusic=Background Music";
const char* const kClipTypeNameSFXStr = "$$$/tonewise/ClipType/SFX=SFX";
const char* const kClipTypeNameAmbienceStr = "$$$/tonewise/ClipType/Ambience=Ambience";
const char* const kClipTypeNameOtherStr = "$$$/tonewise/ClipType/Other=Other";

// Takes a plain integer, so a number outside the known types is possible and gives null, which
// callers must check. The other results are string literals and must not be freed.
const char* GetClipTypeNameKey(int32_t type)
{
    switch (type) {
    case kClipType_NotSet: return kClipTypeNameNotSetStr;
    case kClipType_Dialog: return kClipTypeNameDialogStr;
    case kClipType_Music: return kClipTypeNameMusicStr;
    case kClipType_BackgroundMusic: return kClipTypeNameBackgroundMusicStr;
    case kClipType_SFX: return kClipTypeNameSFXStr;
    case kClipType_Ambience: return kClipTypeNameAmbienceStr;
    case kClipType_Other: return kClipTypeNameOtherStr;
    default: return nullptr;
    }
}

} // namespace tonewise
