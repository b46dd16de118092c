/*
 * Gives scripts a view of a session's reference video clip and its format. The clip is looked up
 * from the stored IDs on each call, and both the general clip accessor and the videoFormat
 * property go through that one lookup. The format is returned as a new object holding plain
 * values, so it does not follow later changes to the clip.
 */
#include "Scripting/Clips/VideoClipProxy.h"

#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "hbe/Clip.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoFormat.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::VideoClipProxy);

namespace hsc::dom {

namespace {

// These are the property names scripts read from the videoFormat result, so renaming one breaks
// the scripts that use it.
const char* const kFrameRateKey = "framerate";
const char* const kWidthKey = "width";
const char* const kHeightKey = "height";
const char* const kAspectKey = "aspect";
const char* const kDescriptionKey = "description";

} // namespace

VideoClipProxy::VideoClipProxy() : ClipProxy(GetClassname()) {}

VideoClipProxy::~VideoClipProxy() = default;

const char* VideoClipProxy::GetClassname() { return "VideoClip"; }

const char* VideoClipProxy::GetDescription()
{
    return "An object representing a particular video clip as part of a multitrack session.";
}

void VideoClipProxy::DefineObject()
{
    using namespace zvscripting;
    definition::Items<VideoClipProxy> items;
    // Adds the items shared with other clip classes to the same list, ahead of the one specific to
    // video.
    DefineClipItems(items);
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Property("videoFormat", &VideoClipProxy::GetVideoFormat, kAccess_ScriptingThread | kItem_Excluded,
                   "Returns the video format of this video clip.");
}

void VideoClipProxy::Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID)
{
    ClipProxy::Initialize(documentID, trackID, clipID);
}

// Only the session's reference video clip can match, and its UID has to equal the stored one:
// after another clip takes that place, this proxy counts as gone. The track ID plays no part. A
// missing session ends the same way as a missing clip, in a throw or a null as the caller asks.
boost::intrusive_ptr<hbe::VideoClip> VideoClipProxy::GetVideoClipSharedPtr(bool throwIfGone)
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = utility::GetMultitrackDocument(GetDocumentUID(), false);
    boost::intrusive_ptr<hbe::VideoClip> clip = session ? session->GetReferenceVideoClip() : nullptr;
    if (clip && clip->GetUID() == GetClipID())
        return clip;
    if (throwIfGone)
        ThrowInvalidObject(true);
    return nullptr;
}

boost::intrusive_ptr<hbe::Clip> VideoClipProxy::GetClipSharedPtr(bool throwIfGone)
{
    return GetVideoClipSharedPtr(throwIfGone);
}

zvscripting::AnonObjectPtr VideoClipProxy::GetVideoFormat()
{
    const boost::intrusive_ptr<hbe::VideoClip> clip = GetVideoClipSharedPtr(true);
    if (!clip)
        return nullptr;
    const hbe::VideoFormat format = clip->GetVideoFormat();
    zvscripting::AnonObjectPtr result(new zvscripting::AnonObject());
    zvcore::proplist::PropList& fields = result->GetPropList();
    const boost::rational<int64_t> rate = format.GetFrameRate();
    // Both parts become double before the division, because an integer quotient would drop the
    // fraction: 30000/1001 gives about 29.97, not 29.
    fields.SetValue(kFrameRateKey, double(rate.numerator()) / double(rate.denominator()));
    fields.SetValue(kWidthKey, int32_t(format.GetWidth()));
    fields.SetValue(kHeightKey, int32_t(format.GetHeight()));
    fields.SetValue(kAspectKey, format.GetPixelAspectRatio().ToDouble());
    // Without a reader the description key is left out altogether, while the other four are still
    // set.
    if (const boost::intrusive_ptr<hbe::MediaReader> reader = clip->GetReader())
        fields.SetValue(kDescriptionKey, reader->GetVideoFormatDescription());
    return result;
}

} // namespace hsc::dom
