#pragma once
// "AudioClipEvent": what scripts receive after an audio clip was added to a session, removed from
// it or moved within it. It carries the document's unique identifier and file path, the clip's
// identifier and the ID and name of its track; the dispatcher (Documents/DocumentEventDispatcher.h)
// queues the events and fills them before a script sees them.
//
// The first default-constructed object of the class starts the dispatcher, as DocumentEvent's does.
// The properties read the event's own fields only, on the scripting thread.

#include <atomic>
#include <string>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class AudioClipEvent : public zvscripting::ScriptEventObject {
public:
    AudioClipEvent();
    AudioClipEvent(const AudioClipEvent& other);
    ~AudioClipEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    static const std::string kEventAdded;
    static const std::string kEventRemoved;
    static const std::string kEventMoved;

    const zvcore::utility::Guid& GetDocumentUID() const { return documentID_; }
    /// The clip's identifier.
    const zvcore::utility::Guid& GetUID() const { return clipID_; }
    /// The two identifiers as text.
    zvcore::UTF16String GetDocumentID() const { return documentID_.AsString(); }
    zvcore::UTF16String GetID() const { return clipID_.AsString(); }
    const zvcore::UTF16String& GetFilePath() const { return filePath_; }
    /// -1 when the event names no track.
    int GetTrackID() const { return trackID_; }
    const zvcore::UTF16String& GetTrackname() const { return trackName_; }

    void SetDocumentUID(const zvcore::utility::Guid& id) { documentID_ = id; }
    void SetUID(const zvcore::utility::Guid& id) { clipID_ = id; }
    void SetFilePath(const zvcore::UTF16String& path);
    void SetTrackID(int trackID) { trackID_ = trackID; }
    void SetTrackname(const zvcore::UTF16String& name);

private:
    /// Set until the first default construction, which clears it once whatever the thread.
    static std::atomic<bool> sFirstInstance;

    zvcore::utility::Guid documentID_;
    zvcore::utility::Guid clipID_;
    zvcore::UTF16String filePath_;
    int trackID_ = -1;
    zvcore::UTF16String trackName_;
};

} // namespace hsc::dom
