#pragma once
// The script class "VideoDocument": a video document, with the items every document class has and
// "saveVideoFrameAsPng", which writes one frame of the video to a PNG file. The class is excluded:
// scripts see it only while excluded classes are published (otherwise a video document is a
// plain "Document"), and of its items only "path" and "id" are published without that.
//
// "saveVideoFrameAsPng" runs on the scripting thread (it waits for the frame): the document and
// its reader are read there while the main thread is parked. A reader that renders frames
// asynchronously completes on a thread of its own; the outcome of each save is a record of its own
// that the completion holds, so a completion that comes after the wait ended (the run's time
// limit) or after the proxy went touches nothing but that record, and writes no file.

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "Scripting/Documents/DocumentProxy.h"
#include "zvcore/UTF16String.h"

namespace app {
class VideoDocument;
}

namespace zvplayer {
class VideoFrame;
}

namespace hsc::dom {

class VideoDocumentProxy : public DocumentProxy {
public:
    VideoDocumentProxy();
    ~VideoDocumentProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    /// The common items (kind kDocumentScriptKind_Video), the exclusion flag, "saveVideoFrameAsPng".
    static void DefineObject();

    /// The proxy's video document. Raises the invalid-object error when its document has closed,
    /// and script error 2 when the proxy is not connected or its document is no video document.
    boost::intrusive_ptr<app::VideoDocument> GetVideoDocumentSharedPtr() const;

    /// False only while a save waits for an asynchronous render.
    bool IsFrameGateOpen() const;

private:
    struct FrameSave;

    /// The member of "saveVideoFrameAsPng". Script error 6 when the destination's folder does not
    /// exist (nothing else touched). False, writing nothing, when the document has no video asset
    /// or reader, the frame number lies outside the video (the reader not asked), the frame cannot
    /// be read or rendered, or the write fails; a file at the destination is replaced only by a
    /// complete new one.
    bool SaveVideoFrameAsPng(int frameNumber, zvcore::UTF16String destination);
    /// The completion of an asynchronous render, on the reader's thread: writes the frame of a
    /// successful render unless the save was given up, records the outcome and opens the gate.
    static void RenderCompleteCallback(const std::shared_ptr<FrameSave>& save, int status, zvplayer::VideoFrame* frame);

    // transient: the latest save (its destination and outcome stay until the next)
    std::shared_ptr<FrameSave> frameSave_;
};

} // namespace hsc::dom
