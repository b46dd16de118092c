#pragma once
// What describes one decoded picture in memory: its size and how its rows are laid out.

#include <cstdint>

namespace zvmediatypes {

/// Pixels as the frames of this system hold them: 8-bit red, green, blue and alpha, in that byte
/// order.
enum VideoPixelFormat : int32_t {
    kVideoPixelFormat_None = 0,
    kVideoPixelFormat_RGBA8 = 1,
};

struct VideoFrameHeader {
    int32_t width = 0;
    int32_t height = 0;
    /// Bytes from the start of one row to the start of the next; at least width * 4.
    int32_t rowBytes = 0;
    VideoPixelFormat pixelFormat = kVideoPixelFormat_None;

    /// A picture a reader of the header can walk: a size, rows long enough, a known format.
    bool IsUsable() const
    {
        return pixelFormat == kVideoPixelFormat_RGBA8 && width > 0 && height > 0 &&
               int64_t(rowBytes) >= int64_t(width) * 4;
    }
};

} // namespace zvmediatypes
