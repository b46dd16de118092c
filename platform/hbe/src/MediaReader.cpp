/*
 * Supplies the behaviour a media reader has unless a derived one replaces it, mainly for readers
 * without video. It also builds two services on a reader's own reads: rendering a video frame on
 * the worker pool, and decoding audio front to back. Both hold a counted reference to the reader,
 * so it outlives the work. Interleaved reads go through the planar read and are woven together
 * afterwards.
 */
#include "hbe/MediaReader.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <boost/make_shared.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/VideoFrameContent.h"
#include "zvplayer/VideoFrame.h"

namespace hbe {

MediaReader::~MediaReader() = default;

VideoFormat MediaReader::GetVideoFormat() const { return {}; }
int MediaReader::GetVideoFrameCount() const { return 0; }

zvcore::UTF16String MediaReader::GetDisplayName(bool withExtension) const
{
    // Only the last extension is dropped: "take.01.wav" becomes "take.01".
    const std::filesystem::path path(GetPath());
    return zvcore::UTF8to16((withExtension ? path.filename() : path.stem()).string());
}

zvcore::UTF16String MediaReader::GetMediaName() const { return GetDisplayName(true); }
zvcore::UTF16String MediaReader::GetVideoFormatDescription() const { return {}; }
bool MediaReader::DeliversXmp() const { return false; }

const FileIdentity& MediaReader::GetFileIdentity() const
{
    static const FileIdentity none;
    return none;
}

bool MediaReader::HasReadError() const { return readError_.load(); }

namespace {

// One frame render on the worker pool. The completion runs exactly once: from Process, or, when
// the operation never ran (the back end shut down first), when the operation goes.
class VideoFrameRenderOperation final : public AsyncOperation {
public:
    VideoFrameRenderOperation(boost::intrusive_ptr<const MediaReader> reader, int frameNumber,
                              boost::intrusive_ptr<zvplayer::VideoFrame> frame, VideoFrameRenderCompletion completion)
        : AsyncOperation(u"Rendering Video Frame...", u"Render Video Frame"), reader_(std::move(reader)),
          frameNumber_(frameNumber), frame_(std::move(frame)), completion_(std::move(completion))
    {
    }
    // Does nothing when a status has already been delivered, since Complete empties completion_
    // the first time.
    ~VideoFrameRenderOperation() override { Complete(kVideoFrameRender_Abandoned); }

    // Moving the completion into a local before calling it is what limits it to one run. The frame
    // pointer it receives is borrowed from the operation.
    void Complete(int status)
    {
        VideoFrameRenderCompletion completion;
        completion.swap(completion_);
        if (completion.empty())
            return;
        try {
            completion(status, frame_.get());
        } catch (...) {
            // A completion has nobody to report to; it must not take the worker down.
        }
    }

private:
    void Process() override
    {
        auto content = boost::make_shared<VideoFrameContent>();
        // The buffer has to be reserved for the video format before the read fills it; if
        // reserving fails, the read is not tried.
        const bool read = content->ReserveBuffer(reader_->GetVideoFormat()) &&
                          reader_->ReadVideoFrame(frameNumber_, *content);
        // The frame gets its new content only after a full read, so a failed one leaves it as it
        // was.
        if (read)
            frame_->SetData(content);
        Complete(read ? kVideoFrameRender_Done : kVideoFrameRender_Failed);
    }

    boost::intrusive_ptr<const MediaReader> reader_;
    int frameNumber_;
    boost::intrusive_ptr<zvplayer::VideoFrame> frame_;
    VideoFrameRenderCompletion completion_;
};

} // namespace

bool MediaReader::SupportsAsyncFrameRender() const { return false; }

// Answers at once on the calling thread, before returning.
void MediaReader::RenderVideoFrameAsync(int, boost::intrusive_ptr<zvplayer::VideoFrame> frame,
                                        const VideoFrameRenderCompletion& completion)
{
    if (completion)
        completion(kVideoFrameRender_Unsupported, frame.get());
}

bool MediaReader::ReadVideoFrame(int, VideoFrameContent&) const { return false; }

void MediaReader::RenderVideoFrameOnPool(int frameNumber, boost::intrusive_ptr<zvplayer::VideoFrame> frame,
                                         const VideoFrameRenderCompletion& completion)
{
    // No operation is created without a frame; the failure is reported directly, with a null
    // frame.
    if (!frame) {
        if (completion)
            completion(kVideoFrameRender_Failed, nullptr);
        return;
    }
    // Taking a counted reference from this requires that the reader is already owned through
    // intrusive_ptr.
    boost::intrusive_ptr<VideoFrameRenderOperation> operation(
        new VideoFrameRenderOperation(this, frameNumber, frame, completion));
    // If the queue refuses the operation, the failure is reported here first, so the destructor
    // has no Abandoned status left to send.
    if (!AsyncQueueManager::Queue(operation, AsyncQueueManager::kQueue_Preview))
        operation->Complete(kVideoFrameRender_Failed);
}
void MediaReader::SetReadError() const { readError_.store(true); }
void MediaReader::PrepareForClose() {}
void MediaReader::ReleaseVideo() {}

// The destination needs room for count times the channel count. Frame i of channel c lands at i *
// channels + c, so in stereo frame 3 fills places 6 and 7.
bool MediaReader::ReadFrames(int64_t start, int64_t count, float* destination) const
{
    const int channels = GetAudioFormat().GetChannelCount();
    // Zero frames succeed, a negative count fails, and so does a positive count without channels.
    // The destination is untouched in each case.
    if (count <= 0 || channels <= 0)
        return count == 0;
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(count)));
    std::vector<float*> pointers;
    for (auto& plane : planes)
        pointers.push_back(plane.data());
    // The planes start as zeros and are copied out even when the read fails, so the destination is
    // filled either way and only the result tells.
    bool ok = ReadFramesPlanar(start, count, pointers.data());
    for (int64_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            *destination++ = planes[size_t(c)][size_t(i)];
    return ok;
}

namespace {

// Any reader's audio in order, through its random-access reads.
class SequentialDecoder final : public MediaAudioDecoder {
public:
    explicit SequentialDecoder(boost::intrusive_ptr<const MediaReader> reader) : reader_(std::move(reader)) {}

    int64_t Decode(int64_t maxFrames, float* interleaved) override
    {
        // The last block is cut to what remains: at 900 of 1000 frames, a request for 256 yields
        // 100. Once nothing remains the result is 0, which differs from -1 for a failed read.
        const int64_t n = std::min(maxFrames, reader_->GetDuration() - position_);
        if (n <= 0)
            return 0;
        if (!reader_->ReadFrames(position_, n, interleaved)) {
            error_ = u"The file could not be read.";
            return -1;
        }
        // Moves on only after a successful read, so a call after an error tries the same frames
        // again.
        position_ += n;
        return n;
    }
    zvcore::UTF16String GetErrorText() const override { return error_; }

private:
    boost::intrusive_ptr<const MediaReader> reader_;
    int64_t position_ = 0;
    zvcore::UTF16String error_;
};

} // namespace

// Creation here cannot report a problem, so the text argument is never written; read errors appear
// later through GetErrorText.
std::unique_ptr<MediaAudioDecoder> MediaReader::CreateAudioDecoder(zvcore::UTF16String*) const
{
    return std::make_unique<SequentialDecoder>(boost::intrusive_ptr<const MediaReader>(this));
}

} // namespace hbe
