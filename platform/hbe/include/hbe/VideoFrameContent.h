#pragma once
// One decoded video frame's pixels, as the back end's readers fill them: RGBA, 8 bits a channel,
// rows of width * 4 bytes, top row first. And the PNG form of such pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "hbe/VideoFormat.h"
#include "zvmediatypes/VideoFrameHeader.h"
#include "zvplayer/VideoFrame.h"

namespace hbe {

class VideoFrameContent : public zvplayer::VideoFrameData {
public:
    /// No buffer: a header with no size.
    VideoFrameContent();
    ~VideoFrameContent() override;

    /// Sizes the buffer for one frame of the format (its pixels zeroed). False, leaving no buffer,
    /// for a format without video or a frame too large to hold.
    bool ReserveBuffer(const VideoFormat& format);

    const zvmediatypes::VideoFrameHeader* GetVideoFrameHeader() const override { return &header_; }
    /// Null without a buffer.
    char* GetVideoFrameBaseAddress() override { return buffer_.empty() ? nullptr : buffer_.data(); }
    const char* GetVideoFrameBaseAddress() const { return buffer_.empty() ? nullptr : buffer_.data(); }

private:
    zvmediatypes::VideoFrameHeader header_;
    std::vector<char> buffer_;
};

/// The PNG file of a picture (RGBA with its alpha), through the codec module's PNG encoder. False,
/// with why in `error`, when the header is not usable or the encoder is not there or fails.
bool EncodePng(const zvmediatypes::VideoFrameHeader& header, const char* pixels, std::vector<uint8_t>& png,
               std::string& error);

} // namespace hbe
