/*
 * Lets a script write one frame of a video document to a PNG file and learn whether it was
 * written. Each call builds its own FrameSave, which the calling thread and the render completion
 * share by reference count; its mutex guards the result and its gate ends the wait. Readers that
 * render asynchronously go through the gate and RenderCompleteCallback, while for the others the
 * frame is read and written within the call itself. A call that leaves its wait by an exception
 * marks the save as given up, so that a late completion writes no file.
 */
#include "Scripting/Documents/VideoDocumentProxy.h"

#include <mutex>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "Asset/VideoAsset.h"
#include "Document/VideoDocument.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/DocumentItems.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoFrameContent.h"
#include "hmc/SaveVideoFrameAsPng.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Gate.h"
#include "zvplayer/VideoFrame.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::VideoDocumentProxy);

namespace hsc::dom {

/// One save: shared by the waiting call and the render's completion.
struct VideoDocumentProxy::FrameSave {
    // Closed just before an asynchronous render starts and opened by its completion; the
    // synchronous path leaves it alone.
    zvcore::threads::Gate frameGate{true};
    const zvcore::UTF16String frameDestination;
    std::mutex mutex;
    bool frameSaved = false; // under mutex
    bool givenUp = false;    // under mutex: the waiting call has gone; write nothing

    explicit FrameSave(zvcore::UTF16String destination) : frameDestination(std::move(destination)) {}
};

VideoDocumentProxy::VideoDocumentProxy() : DocumentProxy(GetClassname()) {}

VideoDocumentProxy::~VideoDocumentProxy() = default;

const char* VideoDocumentProxy::GetClassname() { return "VideoDocument"; }

const char* VideoDocumentProxy::GetDescription() { return "CLASS DESCRIPTION HERE"; }

void VideoDocumentProxy::DefineObject()
{
    using namespace zvscripting;
    DefineDocumentItems<VideoDocumentProxy>(kDocumentScriptKind_Video);
    definition::Items<VideoDocumentProxy> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Method("saveVideoFrameAsPng", &VideoDocumentProxy::SaveVideoFrameAsPng,
                 kAccess_ScriptingThread | kItem_Excluded,
                 "Save a frame of the video document to a destination. Returns true if frame export was successful "
                 "(no content validation). Existing frames will be overwritten. The destination folder must exist.",
                 ParameterType<int>("frameNumber"), ParameterType<zvcore::UTF16String>("destination"));
}

// Never answers null: a document of another kind fails the cast and raises, so the caller may
// dereference the result at once.
boost::intrusive_ptr<app::VideoDocument> VideoDocumentProxy::GetVideoDocumentSharedPtr() const
{
    boost::intrusive_ptr<app::VideoDocument> video =
        boost::dynamic_pointer_cast<app::VideoDocument>(GetDocumentSharedPtr(true));
    if (!video)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidParameter);
    return video;
}

// Speaks for the latest save only, since each call replaces frameSave_. Before the first call
// there is nothing to wait for, and the gate counts as open.
bool VideoDocumentProxy::IsFrameGateOpen() const { return !frameSave_ || frameSave_->frameGate.IsOpen(); }

bool VideoDocumentProxy::SaveVideoFrameAsPng(int frameNumber, zvcore::UTF16String destination)
{
    // Has to come before the FrameSave is built, which moves the destination away.
    if (!zvcore::filesupport::File(destination).Parent().Exists())
        throw zvscripting::ScriptException(zvscripting::kScriptException_NotFound);
    const auto save = std::make_shared<FrameSave>(std::move(destination));
    frameSave_ = save;

    const boost::intrusive_ptr<app::VideoDocument> document = GetVideoDocumentSharedPtr();
    const boost::intrusive_ptr<app::VideoAsset> asset = document->GetVideoAsset();
    if (!asset)
        return false;
    const boost::intrusive_ptr<hbe::MediaReader> reader = asset->GetReader();
    if (!reader)
        return false;
    // A frame outside the video would send the decoder seeking outside the stream.
    if (frameNumber < 0 || frameNumber >= reader->GetVideoFrameCount())
        return false;

    if (reader->SupportsAsyncFrameRender()) {
        boost::intrusive_ptr<zvplayer::VideoFrame> frame(new zvplayer::VideoFrame);
        // The completion holds the save and not the proxy, so it can still run after the waiting
        // call has thrown or the proxy has gone.
        hbe::VideoFrameRenderCompletion completion =
            boost::bind(&VideoDocumentProxy::RenderCompleteCallback, save, boost::placeholders::_1,
                        boost::placeholders::_2);
        // Closing comes before the start: a completion that ran first would have its Open undone
        // by a later Close, and nothing would be left to end the wait.
        save->frameGate.Close();
        reader->RenderVideoFrameAsync(frameNumber, frame, completion);
        completion.clear();
        try {
            // On the scripting thread the wait ends at the run's deadline (the time-limit error).
            save->frameGate.PassThrough(-1);
        } catch (...) {
            // Under the lock there are two cases: the completion has finished its write, or it has
            // yet to begin and will then see givenUp. No write starts after the exception has
            // left.
            std::lock_guard<std::mutex> lock(save->mutex);
            save->givenUp = true;
            throw;
        }
        std::lock_guard<std::mutex> lock(save->mutex);
        return save->frameSaved;
    }

    auto content = boost::make_shared<hbe::VideoFrameContent>();
    // A frame that cannot be read is not written: the buffer would hold no picture of the video.
    if (!content->ReserveBuffer(reader->GetVideoFormat()) || !reader->ReadVideoFrame(frameNumber, *content))
        return false;
    boost::intrusive_ptr<zvplayer::VideoFrame> frame(new zvplayer::VideoFrame(content));
    zvplayer::VideoFrame* written = frame.get();
    const bool saved = hmc::SaveVideoFrameAsPng(written, save->frameDestination);
    std::lock_guard<std::mutex> lock(save->mutex);
    save->frameSaved = saved;
    return saved;
}

void VideoDocumentProxy::RenderCompleteCallback(const std::shared_ptr<FrameSave>& save, int status,
                                                zvplayer::VideoFrame* frame)
{
    {
        std::lock_guard<std::mutex> lock(save->mutex);
        save->frameSaved = false;
        if (status == 0 && !save->givenUp)
            save->frameSaved = hmc::SaveVideoFrameAsPng(frame, save->frameDestination);
    }
    // Opened for failed renders too, or the caller would wait until its deadline. It comes after
    // the result is stored and the lock released, because the woken caller takes the same mutex to
    // read frameSaved.
    save->frameGate.Open();
}

} // namespace hsc::dom
