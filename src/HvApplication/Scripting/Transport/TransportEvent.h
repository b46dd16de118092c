#pragma once
// The event classes of the transport. "TransportEvent" tells scripts what the application
// transport does: playback, pause, recording and looping started or stopped, each event targeted
// at the cached transport object (TransportObject::GetCachedObject). "PlayerEvent" carries the
// "PLAY" and "STOP" that a transport object built under the exclusion switch raises on itself as
// the transport's player starts and stops.
//
// One listener for the process: the class's factory instance, which the library makes at start-up
// and keeps until shut-down, connects to the transport's state-changed signal; the event objects
// the library makes for delivery, and any other instance, connect nothing. The slot runs on the
// main thread and only queues events; the library delivers them on the scripting thread.

#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "zvcore/utility/Flags.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class TransportEvent : public zvscripting::ScriptEventObject {
public:
    using StateWord = zvcore::utility::Flags<unsigned int>;

    TransportEvent();
    ~TransportEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// The factory instance becomes the transport's listener (main thread, at start-up).
    void SetFactoryObject() override;

    static const std::string kEventType_PlayerStarted;
    static const std::string kEventType_PlayerStopped;
    static const std::string kEventType_PauseStarted;
    static const std::string kEventType_PauseStopped;
    static const std::string kEventType_RecordStarted;
    static const std::string kEventType_RecordStopped;
    static const std::string kEventType_LoopStarted;
    static const std::string kEventType_LoopStopped;

    /// The event types one change of the state word makes, in order: pause (0x100), playing
    /// (0x80), looping (0x400) by the bits that differ; then recording, by whether the transport
    /// records (`recording`) against what was last reported (`recordingReported`, updated). The
    /// record light (0x800) flashes while a timed recording waits, so its bit says nothing. An old
    /// word of 0 is the transport's resend: a recording under way is told again.
    static std::vector<std::string> EventTypesOf(StateWord newState, StateWord oldState, bool recording,
                                                 bool& recordingReported);

private:
    /// Main thread: queues the change's events, at most four, each targeted at the cached
    /// transport object when it is delivered.
    void OnTransportStateChanged(StateWord newState, StateWord oldState);

    boost::signals2::scoped_connection stateChanged_;
    bool recordingReported_ = false;
};

/// "PlayerEvent": no items of its own; its types are "PLAY" and "STOP".
class PlayerEventEventObject : public zvscripting::ScriptEventObject {
public:
    PlayerEventEventObject();
    ~PlayerEventEventObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();
};

} // namespace hsc::dom
