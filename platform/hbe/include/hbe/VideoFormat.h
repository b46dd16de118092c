#pragma once
// The picture side of a media file as its header describes it: whether there is video, its frame
// rate and its frame size.

#include <cstdint>

#include <boost/rational.hpp>

#include "zvmediatypes/PixelAspectRatio.h"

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

    // --- field by field, as session records keep a format
    /// A rate whose numerator or denominator is not positive gives 0/1.
    void SetFrameRate(int64_t numerator, int64_t denominator);
    /// A width or height below 1 gives 0 x 0.
    void SetSize(int32_t width, int32_t height);
    /// The media-import layer's pixel type; the back end only keeps it.
    void SetPixelType(int32_t pixelType) { pixelType_ = pixelType; }
    int64_t GetFrameRateNumerator() const { return frameRate_.numerator(); }
    int64_t GetFrameRateDenominator() const { return frameRate_.denominator(); }
    int32_t GetPlioxPixelType() const { return pixelType_; }
    /// The header's pixel shape; square pixels when it gives none.
    zvmediatypes::PixelAspectRatio GetPixelAspectRatio() const { return pixelAspect_; }
    void SetPixelAspectRatio(const zvmediatypes::PixelAspectRatio& aspect) { pixelAspect_ = aspect; }
    /// 0 progressive: the back end reads no interlaced headers.
    int32_t GetFieldType() const { return 0; }

    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;

private:
    bool hasVideo_ = false;
    boost::rational<int64_t> frameRate_{0, 1};
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t pixelType_ = 0;
    zvmediatypes::PixelAspectRatio pixelAspect_;
};

} // namespace hbe
