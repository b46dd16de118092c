/*
 * Defines the script event for a clip added to, removed from or moved within a multitrack session.
 * Native code fills in the path and track name through setters, while scripts get read-only
 * properties and the three event type constants. Making the first event object also calls up the
 * document event dispatcher.
 */
#include "Scripting/Clips/AudioClipEvent.h"

#include "Scripting/Application/EventTypeConstants.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/DocumentEventDispatcher.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::AudioClipEvent);

namespace hsc::dom {

// DefineObject publishes these texts as constants; a script that spells one out depends on its
// exact wording.
const std::string AudioClipEvent::kEventAdded = "AudioClipEvent.Added";
const std::string AudioClipEvent::kEventRemoved = "AudioClipEvent.Removed";
const std::string AudioClipEvent::kEventMoved = "AudioClipEvent.Moved";

std::atomic<bool> AudioClipEvent::sFirstInstance = true;

AudioClipEvent::AudioClipEvent() : zvscripting::ScriptEventObject(GetClassname())
{
    // The exchange hands true to one caller only, even when several threads make events at once,
    // so this constructor calls GetInstance a single time.
    if (sFirstInstance.exchange(false))
        DocumentEventDispatcher::GetInstance();
}

AudioClipEvent::AudioClipEvent(const AudioClipEvent& other) = default;

AudioClipEvent::~AudioClipEvent() = default;

const char* AudioClipEvent::GetClassname() { return "AudioClipEvent"; }

const char* AudioClipEvent::GetDescription()
{
    return "This events is fired if one or more documents related event happened.";
}

void AudioClipEvent::DefineObject()
{
    using namespace zvscripting;
    using T = AudioClipEvent;
    definition::Items<T> items;
    // The properties are given getters only, so a script cannot change what the event reports.
    items.Property("clipID", &T::GetID, kAccess_ScriptingThread, "Unique clip ID.");
    items.Property("documentID", &T::GetDocumentID, kAccess_ScriptingThread, "Unique document ID.");
    items.Property("path", &T::GetFilePath, kAccess_ScriptingThread, "Document file path.");
    items.Property("trackID", &T::GetTrackID, kAccess_ScriptingThread, "Unique track ID.");
    items.Property("trackName", &T::GetTrackname, kAccess_ScriptingThread, "Track name.");
    AddEventTypeConstant(items, kEventAdded, "This event is fired after a clip was added to a multitrack document.");
    AddEventTypeConstant(items, kEventRemoved, "This event is fired after a clip was removed from a multitrack document.");
    AddEventTypeConstant(items, kEventMoved, "This event is fired after a clip was moved within a multitrack document.");
}

// The argument may be a reference to the field itself, in which case there is nothing to copy.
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
