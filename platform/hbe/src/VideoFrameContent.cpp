#include "hbe/VideoFrameContent.h"

#include <new>

namespace hbe {

namespace {

// A frame beyond this is no video a reader here gives (their sides stop at 32768): refusing it
// keeps a damaged header from asking for gigabytes.
constexpr int64_t kMaxFrameBytes = int64_t(1) << 30;

} // namespace

VideoFrameContent::VideoFrameContent() = default;
VideoFrameContent::~VideoFrameContent() = default;

bool VideoFrameContent::ReserveBuffer(const VideoFormat& format)
{
    header_ = {};
    buffer_.clear();
    buffer_.shrink_to_fit();
    if (!format.HasVideo() || format.GetWidth() <= 0 || format.GetHeight() <= 0)
        return false;
    const int64_t rowBytes = int64_t(format.GetWidth()) * 4;
    const int64_t bytes = rowBytes * format.GetHeight();
    if (rowBytes > INT32_MAX || bytes > kMaxFrameBytes)
        return false;
    try {
        buffer_.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    header_.width = format.GetWidth();
    header_.height = format.GetHeight();
    header_.rowBytes = int32_t(rowBytes);
    header_.pixelFormat = zvmediatypes::kVideoPixelFormat_RGBA8;
    return true;
}

} // namespace hbe
