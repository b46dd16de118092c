#pragma once
// The base of the clip classes for scripts ("AudioClip", later "VideoClip"): a proxy that keeps
// the identity of one clip of a session, its document's unique identifier, the ID of the track
// that holds it and the clip's own Guid (hbe::Clip::GetUID), and finds the clip again on each use.
// The track ID is kept current by the script object caches when the session moves the clip.
//
// Threads: made and initialised on the scripting thread; UpdateTrackID runs on the main thread
// between script calls.

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/utility/Guid.h"

namespace hsc::dom {

class ClipProxy : public HvScriptObject {
public:
    ~ClipProxy() override;

    /// Binds the proxy to the clip; called once, right after it is made.
    virtual void Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID);

    /// The ID of the track holding the clip, as last told; -1 when it is on none.
    int GetTrackID() const { return trackID_; }
    /// Replaces the track ID; nothing else.
    void UpdateTrackID(int trackID) { trackID_ = trackID; }

    const zvcore::utility::Guid& GetDocumentUID() const { return documentID_; }
    const zvcore::utility::Guid& GetClipUID() const { return clipID_; }

protected:
    explicit ClipProxy(const char* className);

private:
    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
    zvcore::utility::Guid clipID_;
};

} // namespace hsc::dom
