#pragma once
// The script class "AudioTrack": one audio track of an open session (a clip track, a bus, the
// master or the metronome) as scripts see it. The proxy keeps only its document's unique
// identifier and the track's ID and looks the live track up again on every call; once the track
// is gone it invalidates itself. One proxy per track comes from the script object cache
// (GetCreateCachedAudioTrack); a session's getAudioTrack and a track's outputTrack make new ones.
//
// Only the rename is undoable (posted on the session's undoer). The other setters change the
// track directly and mark the session dirty, so its changes are asked for when it closes.
//
// Threads: the writes of `name`, `mute`, `solo`, `collapsed`, `height` and `automationMode` run on
// the main thread (their access word); their reads, and the rest, on the scripting thread while
// the main thread is parked, `outputTrack`'s setter sending its change to the main thread.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"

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

    /// The values of `type`.
    enum TrackType : int {
        kTrackType_Clip = 1,
        kTrackType_Bus = 2,
        kTrackType_Master = 3,
        kTrackType_Unknown = 10000,
    };
    /// The values of `automationMode`, as sessions number them (the back end numbers latch 2,
    /// touch 3 and write 4).
    enum ScriptAutomationMode : int {
        kAutomationMode_Off = 0,
        kAutomationMode_Read = 1,
        kAutomationMode_Write = 2,
        kAutomationMode_Latch = 3,
        kAutomationMode_Touch = 4,
    };

    /// Binds the proxy to the track and makes its clip collection, clip selection and effects
    /// rack, and, for a track that is there, its gain and pan components; called once, right after
    /// it is made. A proxy of an ID no track has invalidates itself here.
    void Initialize(zvcore::utility::Guid documentID, int trackID);

    /// The live track; with `invalidate`, a proxy whose track is gone invalidates itself. Raises
    /// zvscripting::ScriptException of type 2 when no open session has the identifier.
    boost::intrusive_ptr<hbe::AudioTrack> GetAudioTrack(bool invalidate);

    /// The same document identifier and track ID; no track is looked up.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

    const zvcore::utility::Guid& GetDocumentUID() const { return documentID_; }
    int GetID() const { return trackID_; }

private:
    // Members behind the items. A track that is gone (the session still open) invalidates the
    // proxy; getters then answer the neutral value, setters false.
    zvscripting::ScriptObjectPtr GetAncestor();
    zvcore::UTF16String GetName();
    /// Posts the rename on the session's undoer; false when the track is gone or the post was refused.
    bool SetName(const zvcore::UTF16String& name);
    bool GetMute();
    bool SetMute(bool mute);
    bool GetSolo();
    bool SetSolo(bool solo);
    bool GetMinimize();
    bool SetMinimize(bool minimize);
    int GetHeight();
    /// False, changing nothing, below 1.
    bool SetHeight(int height);
    /// kAutomationMode_Read when the track is gone.
    int GetAutomationMode();
    /// False, changing nothing, outside 0 to 4.
    bool SetAutomationMode(int mode);
    int GetType();
    /// A new, uncached proxy of the track this one feeds (invalid when it feeds none).
    zvscripting::ScriptObjectPtr GetOutputTrack();
    /// Routes this track to the other proxy's track: false unless that proxy is of this session
    /// and the session takes the route (a bus or the master, no loop).
    bool SetOutputTrack(const zvscripting::ScriptObjectPtr& other);
    /// Whether the two proxies' tracks are the same live track (two gone tracks compare equal).
    bool IsEqualTrack(const zvscripting::ScriptObjectPtr& other);
    zvscripting::ScriptObjectPtr GetAudioClipCollection() const { return clipCollection_; }
    zvscripting::ScriptObjectPtr GetAudioClipSelection() const { return clipSelection_; }
    zvscripting::ScriptObjectPtr GetEffectRack() const { return effectRack_; }
    zvscripting::ScriptObjectPtr GetGainComponent() const { return gainComponent_; }
    zvscripting::ScriptObjectPtr GetPanComponent() const { return panComponent_; }
    /// A new object on every read, made from the track's format; null when the track is gone.
    zvscripting::ScriptObjectPtr GetAudioFormat();
    zvscripting::ScriptObjectPtr GetChannelLayout();

    /// Marks the session dirty after a direct change of the track.
    void MarkChanged() const;

    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
    zvscripting::ScriptObjectPtr clipCollection_;
    zvscripting::ScriptObjectPtr clipSelection_;
    zvscripting::ScriptObjectPtr effectRack_;
    zvscripting::ScriptObjectPtr panComponent_;
    zvscripting::ScriptObjectPtr gainComponent_;
};

} // namespace hsc::dom
