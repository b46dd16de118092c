#pragma once
// What kind of media source a file is, by what its container holds. Safe on any thread.

#include "zvcore/UTF16String.h"

namespace hmc {

enum TandrelMediaSourceType : int {
    /// Nothing could be read from the path (missing, unreadable, not media).
    kTandrelMediaSourceType_Unknown = 0,
    /// Audio only: a sound file, or a container without a video stream.
    kTandrelMediaSourceType_Audio = 1,
    /// A container with at least one video stream.
    kTandrelMediaSourceType_Video = 3,
};

/// The kind of the file at `path` (a full path): kTandrelMediaSourceType_Video for a container
/// whose header lists a video stream, kTandrelMediaSourceType_Audio for audio without one,
/// kTandrelMediaSourceType_Unknown when the file cannot be read as media.
TandrelMediaSourceType GetTandrelMediaSourceType(const zvcore::UTF16String& path);

} // namespace hmc
