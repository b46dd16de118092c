/*
 * Carries the document ID, path, track ID and name of an added or removed track to scripts, and
 * offers the two event types as constants. Setters fill in the event, and scripts read it through
 * its properties. Making the first event also requests the document event dispatcher.
 */
#include "Scripting/Multitrack/AudioTrackEvent.h"

#include "Scripting/Application/EventTypeConstants.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/DocumentEventDispatcher.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioTrackEvent);

namespace hsc::dom {

const std::string AudioTrackEvent::kEventType_Added = "AudioTrackEvent.Added";
const std::string AudioTrackEvent::kEventType_Removed = "AudioTrackEvent.Removed";

// Constant-initialized, so it is already true if an event is made while other statics are still
// being set up.
std::atomic<bool> AudioTrackEvent::sFirstInstance = true;

AudioTrackEvent::AudioTrackEvent() : zvscripting::ScriptEventObject(GetClassname())
{
    // The exchange reads and clears the flag in one step, so of two threads making events at once
    // just one sees true. Copies use the defaulted constructor and skip this.
    if (sFirstInstance.exchange(false))
        DocumentEventDispatcher::GetInstance();
}

AudioTrackEvent::AudioTrackEvent(const AudioTrackEvent& other) = default;

AudioTrackEvent::~AudioTrackEvent() = default;

const char* AudioTrackEvent::GetClassname() { return "AudioTrackEvent"; }

const char* AudioTrackEvent::GetDescription()
{
    return "This events is fired if one or more documents related event happened.";
}

void AudioTrackEvent::DefineObject()
{
    using namespace zvscripting;
    using T = AudioTrackEvent;
    definition::Items<T> items;
    items.Property("documentID", &T::GetDocumentID, kAccess_ScriptingThread, "Unique document ID.");
    items.Property("path", &T::GetFilePath, kAccess_ScriptingThread, "Document file path.");
    items.Property("trackID", &T::GetTrackID, kAccess_ScriptingThread, "Unique track ID.");
    items.Property("name", &T::GetTrackname, kAccess_ScriptingThread, "Track name.");
    AddEventTypeConstant(items, kEventType_Added, "This event is fired after a track was added to a multitrack document.");
    AddEventTypeConstant(items, kEventType_Removed,
                         "This event is fired after a track was removed from a multitrack document.");
}

zvcore::UTF16String AudioTrackEvent::GetDocumentID() const { return documentID_.AsString(); }

void AudioTrackEvent::SetFilePath(const zvcore::UTF16String& path)
{
    // Passing the event's own path back in leaves it as it is.
    if (&path != &filePath_)
        filePath_ = path;
}

void AudioTrackEvent::SetTrackname(const zvcore::UTF16String& name)
{
    if (&name != &trackName_)
        trackName_ = name;
}

} // namespace hsc::dom
