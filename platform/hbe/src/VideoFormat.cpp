#include "hbe/VideoFormat.h"

namespace hbe {

VideoFormat::VideoFormat(const boost::rational<int64_t>& frameRate, int32_t width, int32_t height)
{
    if (frameRate <= 0 || width < 1 || height < 1)
        return;
    hasVideo_ = true;
    frameRate_ = frameRate;
    width_ = width;
    height_ = height;
}

} // namespace hbe
