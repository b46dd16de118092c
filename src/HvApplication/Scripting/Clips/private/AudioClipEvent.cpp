#include "Scripting/Clips/AudioClipEvent.h"

#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/DocumentEventDispatcher.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioClipEvent);

namespace hsc::dom {

const std::string AudioClipEvent::kEventAdded = "AudioClipEvent.Added";
const std::string AudioClipEvent::kEventRemoved = "AudioClipEvent.Removed";
const std::string AudioClipEvent::kEventMoved = "AudioClipEvent.Moved";

bool AudioClipEvent::sFirstInstance = true;

AudioClipEvent::AudioClipEvent() : zvscripting::ScriptEventObject(GetClassname())
{
    if (sFirstInstance) {
        sFirstInstance = false;
        DocumentEventDispatcher::GetInstance();
    }
}

AudioClipEvent::AudioClipEvent(const AudioClipEvent& other) = default;

AudioClipEvent::~AudioClipEvent() = default;

const char* AudioClipEvent::GetClassname() { return "AudioClipEvent"; }

const char* AudioClipEvent::GetDescription()
{
    return "This events is fired if one or more documents related event happened.";
}

void AudioClipEvent::DefineObject() {}

void AudioClipEvent::SetFilePath(const zvcore::UTF16String& path)
{
    if (&path != &filePath_)
        filePath_ = path;
}

void AudioClipEvent::SetTrackname(const zvcore::UTF16String& name)
{
    if (&name != &trackName_)
        trackName_ = name;
}

} // namespace hsc::dom
