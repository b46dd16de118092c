#pragma once
// A clip's mix type, stored as a 32-bit integer.

#include <cstdint>

namespace tonewise {

enum ClipType : int32_t {
    kClipType_NotSet = 0,
    kClipType_Dialog = 1,
    kClipType_Music = 2,
    kClipType_BackgroundMusic = 3,
    kClipType_SFX = 4,
    kClipType_Ambience = 5,
    kClipType_Other = 6,
};

inline constexpr int kClipTypeCount = 7;

/// The display-name key of a mix type; null for a value outside 0 to 6.
const char* GetClipTypeNameKey(int32_t type);

} // namespace tonewise
