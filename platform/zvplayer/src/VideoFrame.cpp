/*
 * Manages a video frame's shared data: SetData replaces the reference and Reset drops it,
 * destroying the data only when no other owner remains.
 */
#include "zvplayer/VideoFrame.h"

namespace zvplayer {

AsyncMediaFrame::~AsyncMediaFrame() = default;
VideoFrameData::~VideoFrameData() = default;

VideoFrame::VideoFrame() = default;
VideoFrame::VideoFrame(boost::shared_ptr<VideoFrameData> data) : data_(std::move(data)) {}
VideoFrame::~VideoFrame() = default;

void VideoFrame::Reset() { data_.reset(); }
void VideoFrame::SetData(boost::shared_ptr<VideoFrameData> data) { data_ = std::move(data); }

} // namespace zvplayer
