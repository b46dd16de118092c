#pragma once
// Frames of video as the player and its clients pass them around: a frame is a handle that a
// render fills (asynchronously, on a thread of the renderer's choice) or that is made over pixels
// already there; the pixels themselves are a VideoFrameData, shared by every frame made over them.

#include <boost/shared_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvmediatypes/VideoFrameHeader.h"

namespace zvplayer {

/// A frame that may be filled later by an asynchronous render.
class AsyncMediaFrame : public zvcore::utility::RefCountedObject {
public:
    ~AsyncMediaFrame() override;
    /// Lets go of what the frame holds; it is empty afterwards.
    virtual void Reset() = 0;
};

/// One picture's pixels and their layout.
class VideoFrameData {
public:
    virtual ~VideoFrameData();
    virtual const zvmediatypes::VideoFrameHeader* GetVideoFrameHeader() const = 0;
    /// The first byte of the first row; null when the data holds no picture.
    virtual char* GetVideoFrameBaseAddress() = 0;
};

class VideoFrame : public AsyncMediaFrame {
public:
    /// Empty: for a render to fill.
    VideoFrame();
    explicit VideoFrame(boost::shared_ptr<VideoFrameData> data);
    ~VideoFrame() override;

    void Reset() override;
    /// Replaces the pixels the frame stands for (a render's last step).
    void SetData(boost::shared_ptr<VideoFrameData> data);
    /// Null while empty.
    const boost::shared_ptr<VideoFrameData>& GetData() const { return data_; }

private:
    boost::shared_ptr<VideoFrameData> data_;
};

} // namespace zvplayer
