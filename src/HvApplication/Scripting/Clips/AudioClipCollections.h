#pragma once
// The script classes of a track's clips: "AudioClipCollection" (every audio clip of the track)
// and "AudioClipSelectionCollection" (the selected ones). Each keeps its document's unique
// identifier and the track's ID; the track's "AudioTrack" object makes one of each.

#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class AudioClipProxyCollection : public zvscripting::ScriptObject {
public:
    AudioClipProxyCollection();
    ~AudioClipProxyCollection() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Keeps the identity; nothing else.
    virtual void Initialize(zvcore::utility::Guid documentID, int trackID);

    const zvcore::utility::Guid& GetDocumentUID() const { return documentID_; }
    int GetTrackID() const { return trackID_; }

protected:
    explicit AudioClipProxyCollection(const char* className);

private:
    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
};

class AudioClipSelectionCollection : public AudioClipProxyCollection {
public:
    AudioClipSelectionCollection();
    ~AudioClipSelectionCollection() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();
};

} // namespace hsc::dom
