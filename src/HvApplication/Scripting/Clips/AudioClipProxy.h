#pragma once
// The script class "AudioClip": one audio clip of a session (ClipProxy.h), with the "Clip" items,
// a writable start, its volume and pan components, its effects rack and stretch settings, its
// audio format and its source channel routing. Scripts reach it through the script object cache
// (GetCreateCachedAudioClip), one object per clip. The clip is found on the track with the held
// track ID, which follows the clip's moves; the stretch-settings object and the component objects
// share that track ID, and the effects rack finds the clip again wherever it moved.
//
// The routing and the start are undoable: each change is one entry on the session's undoer.
// Threads: the start and the routing run on the main thread (their access word); the rest on the
// scripting thread while the main thread is parked.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Scripting/Clips/ClipProxy.h"

namespace hbe {
class AudioClip;
}

namespace hsc::dom {

class AudioClipProxy : public ClipProxy {
public:
    AudioClipProxy();
    AudioClipProxy(const AudioClipProxy& other);
    ~AudioClipProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Binds the object and makes its effects rack and stretch-settings objects; looks the clip up
    /// nowhere.
    void Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID) override;

    /// The live clip on the held track; empty when it is gone, or with `reportMissing` the
    /// invalid-object error.
    boost::intrusive_ptr<hbe::AudioClip> GetAudioClipSharedPtr(bool reportMissing);
    /// GetAudioClipSharedPtr(true), whatever is asked: a gone clip always raises.
    boost::intrusive_ptr<hbe::Clip> GetClipSharedPtr(bool throwIfGone) override;

private:
    /// A new "AudioComponent" object on every read, finding the clip's component afresh.
    zvscripting::ScriptObjectPtr GetVolumeAudioComponent();
    zvscripting::ScriptObjectPtr GetPanAudioComponent();
    zvscripting::ScriptObjectPtr GetEffectRack() const { return effectRack_; }
    zvscripting::ScriptObjectPtr GetStretchParameters() const { return stretchParameters_; }
    /// A new format object of the clip's own format on every read.
    zvscripting::ScriptObjectPtr GetAudioFormat();
    /// The source channel each clip channel plays.
    std::vector<int> GetSourceChannelRouting();
    /// One undoable entry; false, changing nothing, unless there is one entry per clip channel,
    /// each a source channel, none twice. The routing held: true, no entry.
    bool SetSourceChannelRouting(const std::vector<int>& routing);
    /// Moves the clip to the sample (truncated; NaN and values outside 64 bits become the
    /// smallest one, which the move refuses): one undoable entry, false when the move is refused.
    bool SetStartTime(double startTime);

    zvscripting::ScriptObjectPtr ComponentObject(bool pan);

    zvscripting::ScriptObjectPtr effectRack_;
    zvscripting::ScriptObjectPtr stretchParameters_;
};

} // namespace hsc::dom
