#pragma once
// "AudioTrackEvent": what scripts receive after a clip track or a bus was added to a session or a
// track was removed from it, on the session's document object. It carries the document's unique
// identifier and file path and the track's ID and name; the dispatcher
// (Documents/DocumentEventDispatcher.h) queues the events and fills them before a script sees them.
//
// The first default-constructed object of the class starts the dispatcher, as DocumentEvent's does.

#include <atomic>
#include <string>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class AudioTrackEvent : public zvscripting::ScriptEventObject {
public:
    AudioTrackEvent();
    AudioTrackEvent(const AudioTrackEvent& other);
    ~AudioTrackEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    static const std::string kEventType_Added;
    static const std::string kEventType_Removed;

    /// The document identifier's text ("documentID").
    zvcore::UTF16String GetDocumentID() const;
    /// "path".
    const zvcore::UTF16String& GetFilePath() const { return filePath_; }
    /// "trackID": -1 when the event names no track.
    int GetTrackID() const { return trackID_; }
    /// "name".
    const zvcore::UTF16String& GetTrackname() const { return trackName_; }
    /// The document's identifier.
    const zvcore::utility::Guid& GetUID() const { return documentID_; }

    void SetFilePath(const zvcore::UTF16String& path);
    void SetTrackID(int trackID) { trackID_ = trackID; }
    void SetTrackname(const zvcore::UTF16String& name);
    void SetUID(const zvcore::utility::Guid& id) { documentID_ = id; }

private:
    static std::atomic<bool> sFirstInstance;

    zvcore::utility::Guid documentID_;
    zvcore::UTF16String filePath_;
    int trackID_ = -1;
    zvcore::UTF16String trackName_;
};

} // namespace hsc::dom
