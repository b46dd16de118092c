#pragma once
// Multitrack/Clips/: editing clips: drags and commits, fades and crossfades, ripple, split, time
// edits, removal, clipboard and paste, stretch, unique clips and the parameters of clips.
//
// What a clip drag does with the selected clips: moves them, or copies them (the second copy type
// names the copies as clips of their own audio). Passed as a 32-bit integer; any other value moves.

#include <cstdint>

namespace app {

enum ClipCopyType : int32_t {
    kClipCopyType_Move = 0,
    kClipCopyType_Copy = 1,
    kClipCopyType_CopyUnique = 2,
};

/// Whether the drag copies: 1 or 2.
inline bool IsCopyingClipCopyType(int32_t copyType)
{
    return copyType == kClipCopyType_Copy || copyType == kClipCopyType_CopyUnique;
}

} // namespace app
