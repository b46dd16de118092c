#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Clips/AudioClipCollections.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Clips/ClipProxy.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioClipProxy);
HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioClipProxyCollection);
HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioClipSelectionCollection);

namespace hsc::dom {

ClipProxy::ClipProxy(const char* className) : HvScriptObject(className) {}

ClipProxy::~ClipProxy() = default;

void ClipProxy::Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    clipID_ = clipID;
}

AudioClipProxy::AudioClipProxy() : ClipProxy(GetClassname()) {}

AudioClipProxy::~AudioClipProxy() = default;

const char* AudioClipProxy::GetClassname() { return "AudioClip"; }

const char* AudioClipProxy::GetDescription() { return "Represents a single audio clip of a multitrack document."; }

void AudioClipProxy::DefineObject() {}

void AudioClipProxy::Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID)
{
    ClipProxy::Initialize(documentID, trackID, clipID);
}

AudioClipProxyCollection::AudioClipProxyCollection() : AudioClipProxyCollection(GetClassname()) {}

AudioClipProxyCollection::AudioClipProxyCollection(const char* className) : zvscripting::ScriptObject(className) {}

AudioClipProxyCollection::~AudioClipProxyCollection() = default;

const char* AudioClipProxyCollection::GetClassname() { return "AudioClipCollection"; }

const char* AudioClipProxyCollection::GetDescription() { return "The audio clips of a track."; }

void AudioClipProxyCollection::DefineObject() {}

void AudioClipProxyCollection::Initialize(zvcore::utility::Guid documentID, int trackID)
{
    documentID_ = documentID;
    trackID_ = trackID;
}

AudioClipSelectionCollection::AudioClipSelectionCollection() : AudioClipProxyCollection(GetClassname()) {}

AudioClipSelectionCollection::~AudioClipSelectionCollection() = default;

const char* AudioClipSelectionCollection::GetClassname() { return "AudioClipSelectionCollection"; }

const char* AudioClipSelectionCollection::GetDescription() { return "The selected audio clips of a track."; }

void AudioClipSelectionCollection::DefineObject() {}

} // namespace hsc::dom
