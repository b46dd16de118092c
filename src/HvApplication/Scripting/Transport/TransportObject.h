#pragma once
// The script class "Transport": the one application transport (app::Transport) as scripts see
// it. It keeps no transport state of its own, so any number of transport objects see and drive
// the same transport; the global "Transport" is the class's factory instance, which is also the
// cached object every transport event targets (GetCachedObject).
//
// Every item runs on the main thread (its access word), where the transport lives. Playback or
// recording that a script starts is work of the run until the transport stops, so the run goes
// on pumping for its events.
//
// Built while the exclusion switch is on (hvhost --script-all), an object follows the players
// the transport announces from then on and raises "PlayerEvent" "PLAY" and "STOP" on itself.

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "zvcore/utility/Guid.h"
#include "zvplayer/Player.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/threads/ScriptThreads.h"

namespace hsc::dom {

class TransportObject : public zvscripting::ScriptObject {
public:
    TransportObject();
    ~TransportObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// The cached transport object of the application cache: the factory instance once the
    /// library made it, else one made now and entered.
    static zvscripting::ScriptObjectPtr GetCachedObject();
    /// The key of the cached object in the application cache.
    static const zvcore::utility::Guid sTransportObjectCacheKey;

    /// The factory instance enters itself in the application cache (main thread, at start-up).
    void SetFactoryObject() override;

private:
    bool IsPlayEnabled() const;
    bool IsPlaying() const;
    bool Play();
    bool Stop();
    bool Pause();
    bool IsPaused() const;
    bool GetLoopProperty() const;
    bool SetLoopProperty(bool loop);
    bool IsRecordEnabled() const;
    bool IsRecording() const;
    bool Record();

    void OnPlayerChanged(boost::intrusive_ptr<zvplayer::Player> player);
    void OnPlaybackStarted();
    void OnPlaybackStopped();

    /// The run under way waits until the transport stops (held by the cached object).
    static void HoldRunWhileTransportRuns();
    void HoldRun();
    void ReleaseRunIfStopped();

    boost::signals2::connection playerChanged_;
    boost::signals2::connection playbackStarted_;
    boost::signals2::connection playbackStopped_;

    // The cached object's hold on the run that started the transport.
    zvscripting::threads::PendingWorkToken runHold_;
    boost::signals2::scoped_connection holdStateChanged_;
    boost::signals2::scoped_connection holdStopped_;
};

} // namespace hsc::dom
