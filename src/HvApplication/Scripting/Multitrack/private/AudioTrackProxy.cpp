#include "Scripting/Multitrack/AudioTrackProxy.h"

#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "hbe/AudioTrack.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioTrackProxy);

namespace hsc::dom {

AudioTrackProxy::AudioTrackProxy() : HvScriptObject(GetClassname()) {}

AudioTrackProxy::AudioTrackProxy(const AudioTrackProxy& other) = default;

AudioTrackProxy::AudioTrackProxy(AudioTrackProxy&& other) noexcept
    : HvScriptObject(other), documentID_(other.documentID_), trackID_(other.trackID_)
{
}

AudioTrackProxy::~AudioTrackProxy() = default;

const char* AudioTrackProxy::GetClassname() { return "AudioTrack"; }

const char* AudioTrackProxy::GetDescription() { return "Represents a single audio track of a multitrack document."; }

void AudioTrackProxy::DefineObject() {}

void AudioTrackProxy::Initialize(zvcore::utility::Guid documentID, int trackID)
{
    documentID_ = documentID;
    trackID_ = trackID;
}

boost::intrusive_ptr<hbe::AudioTrack> AudioTrackProxy::GetAudioTrack(bool invalidate)
{
    boost::intrusive_ptr<hbe::AudioTrack> track = MultitrackDocumentProxy::GetAudioTrack(documentID_, trackID_);
    if (!track && invalidate)
        Invalidate();
    return track;
}

bool AudioTrackProxy::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* proxy = dynamic_cast<const AudioTrackProxy*>(other.get());
    return proxy && proxy->documentID_ == documentID_ && proxy->trackID_ == trackID_;
}

} // namespace hsc::dom
