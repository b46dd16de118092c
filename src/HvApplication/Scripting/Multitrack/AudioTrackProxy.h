#pragma once
// The script class "AudioTrack": one audio track of an open session (a clip track, a bus, the
// master or the metronome) as scripts see it. The proxy keeps only its document's unique
// identifier and the track's ID and looks the live track up again on every call; once the track
// is gone it invalidates itself. One proxy per track comes from the script object cache
// (GetCreateCachedAudioTrack); a session's getAudioTrack and a track's outputTrack make new ones.

#include <boost/intrusive_ptr.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace hbe {
class AudioTrack;
}

namespace hsc::dom {

class AudioTrackProxy : public HvScriptObject {
public:
    AudioTrackProxy();
    AudioTrackProxy(const AudioTrackProxy& other);
    AudioTrackProxy(AudioTrackProxy&& other) noexcept;
    ~AudioTrackProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Binds the proxy to the track and makes its sub-objects; called once, right after it is made.
    void Initialize(zvcore::utility::Guid documentID, int trackID);

    /// The live track; with `invalidate`, a proxy whose track is gone invalidates itself. Raises
    /// zvscripting::ScriptException of type 2 when no open session has the identifier.
    boost::intrusive_ptr<hbe::AudioTrack> GetAudioTrack(bool invalidate);

    /// The same document identifier and track ID; no track is looked up.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

    const zvcore::utility::Guid& GetDocumentUID() const { return documentID_; }
    int GetID() const { return trackID_; }

private:
    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
};

} // namespace hsc::dom
