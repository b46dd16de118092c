#pragma once
// Single video frames as PNG files.

#include "zvcore/UTF16String.h"

namespace zvplayer {
class VideoFrame;
}

namespace hmc {

/// Writes the frame's picture (RGBA) as a PNG file at `path`, replacing a file that is there:
/// through a temporary file in the same folder, flushed and renamed over it, so a failed write
/// leaves the old file whole. True when the file was written; false for a null or empty frame,
/// a missing or unwritable folder, a full disk, or an encoder failure. Any thread.
bool SaveVideoFrameAsPng(zvplayer::VideoFrame*& frame, const zvcore::UTF16String& path);

} // namespace hmc
