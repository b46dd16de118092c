#pragma once
// The script class "VideoClip": the reference video clip of a session (the first clip of its
// first video track) as scripts see it. The session's "videoClip" makes a new object on every
// read, with track ID -1; no cache holds them. The object works only while the clip it was made
// for is the session's reference clip: replaced or removed, every member that needs the clip
// raises the invalid-object error, and works again once that clip is back.
//
// Published only with excluded classes shown (hvhost --script-all).

#include <boost/intrusive_ptr.hpp>

#include "Scripting/Clips/ClipProxy.h"
#include "zvscripting/AnonObject.h"

namespace hbe {
class VideoClip;
}

namespace hsc::dom {

class VideoClipProxy : public ClipProxy {
public:
    VideoClipProxy();
    ~VideoClipProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    void Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID) override;

    /// The session's reference video clip while it is this object's clip; otherwise empty, or
    /// with `throwIfGone` the invalid-object error.
    boost::intrusive_ptr<hbe::VideoClip> GetVideoClipSharedPtr(bool throwIfGone);
    boost::intrusive_ptr<hbe::Clip> GetClipSharedPtr(bool throwIfGone) override;

private:
    /// A new record on every read: "framerate", "width", "height", "aspect", and "description"
    /// when the clip has a media reader.
    zvscripting::AnonObjectPtr GetVideoFormat();
};

} // namespace hsc::dom
