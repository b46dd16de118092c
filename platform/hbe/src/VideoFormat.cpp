/*
 * Holds a frame rate and picture size, with a flag that is true only while all three are positive.
 * The setters recompute it, so they can be called in either order.
 */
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

void VideoFormat::SetFrameRate(int64_t numerator, int64_t denominator)
{
    // Both positive, so normalizing the fraction cannot overflow.
    frameRate_ = numerator > 0 && denominator > 0 ? boost::rational<int64_t>(numerator, denominator)
                                                  : boost::rational<int64_t>(0, 1);
    hasVideo_ = frameRate_ > 0 && width_ > 0 && height_ > 0;
}

void VideoFormat::SetSize(int32_t width, int32_t height)
{
    const bool valid = width >= 1 && height >= 1;
    // One bad side clears both: 1920 by 0 is stored as 0 by 0.
    width_ = valid ? width : 0;
    height_ = valid ? height : 0;
    hasVideo_ = frameRate_ > 0 && width_ > 0 && height_ > 0;
}

} // namespace hbe
