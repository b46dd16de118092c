#pragma once
// The picture side of a media file as its header describes it: whether there is video, its frame
// rate and its frame size. Frames themselves are never decoded by the back end.

#include <cstdint>

#include <boost/rational.hpp>

namespace hbe {

class VideoFormat {
public:
    /// No video: frame rate 0/1, size 0 x 0.
    VideoFormat() = default;
    /// A video stream; a rate that is not positive or a size below 1 gives no video.
    VideoFormat(const boost::rational<int64_t>& frameRate, int32_t width, int32_t height);

    bool HasVideo() const { return hasVideo_; }
    /// Frames per second, exact (30000/1001 for 29.97); 0/1 without video.
    boost::rational<int64_t> GetFrameRate() const { return frameRate_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }

    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;

private:
    bool hasVideo_ = false;
    boost::rational<int64_t> frameRate_{0, 1};
    int32_t width_ = 0;
    int32_t height_ = 0;
};

} // namespace hbe
