/*
 * Turns state changes of the application transport into script events. SetFactoryObject connects
 * the listener; on each change OnTransportStateChanged asks the transport whether it records, has
 * EventTypesOf compare the old and new state words, and queues one event per resulting type. The
 * last reported recording state is kept between changes, because recording is not judged from the
 * state word. A second event class for the player is only declared to the script library here.
 */
#include "Scripting/Transport/TransportEvent.h"

#include "Scripting/Application/EventTypeConstants.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Transport/TransportObject.h"
#include "Transport/Transport.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/events/ScriptEvents.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::TransportEvent);
HV_REGISTER_SCRIPT_CLASS(hsc::dom::PlayerEventEventObject);

namespace hsc::dom {

// These strings are built at run time during static initialisation, so DefineObject must not run
// before them.
const std::string TransportEvent::kEventType_PlayerStarted = "TransportEvent.PlayerStarted";
const std::string TransportEvent::kEventType_PlayerStopped = "TransportEvent.PlayerStopped";
const std::string TransportEvent::kEventType_PauseStarted = "TransportEvent.PauseStarted";
const std::string TransportEvent::kEventType_PauseStopped = "TransportEvent.PauseStopped";
const std::string TransportEvent::kEventType_RecordStarted = "TransportEvent.RecordStarted";
const std::string TransportEvent::kEventType_RecordStopped = "TransportEvent.RecordStopped";
const std::string TransportEvent::kEventType_LoopStarted = "TransportEvent.LoopStarted";
const std::string TransportEvent::kEventType_LoopStopped = "TransportEvent.LoopStopped";

TransportEvent::TransportEvent() : zvscripting::ScriptEventObject(GetClassname()) {}

TransportEvent::~TransportEvent() = default;

const char* TransportEvent::GetClassname() { return "TransportEvent"; }

const char* TransportEvent::GetDescription()
{
    return "This events propagates changes of the Halvern transport like e.g. playback started.";
}

void TransportEvent::DefineObject()
{
    zvscripting::definition::Items<TransportEvent> items;
    AddEventTypeConstant(items, kEventType_PlayerStarted,
                         "This event is fired when the currently active player has started to play.");
    AddEventTypeConstant(items, kEventType_PlayerStopped,
                         "This event is fired when the currently active player has stopped to play.");
    AddEventTypeConstant(items, kEventType_PauseStarted,
                         "This event is fired when the currently active player has paused to play.");
    AddEventTypeConstant(items, kEventType_PauseStopped,
                         "This event is fired when the currently active player has unpaused to play.");
    AddEventTypeConstant(items, kEventType_RecordStarted,
                         "This event is fired when the currently active player has started to record.");
    AddEventTypeConstant(items, kEventType_RecordStopped,
                         "This event is fired when the currently active player has stopped to record.");
    AddEventTypeConstant(items, kEventType_LoopStarted, "This event is fired when looping was switched on.");
    AddEventTypeConstant(items, kEventType_LoopStopped, "This event is fired when looping was switched off.");
}

void TransportEvent::SetFactoryObject()
{
    zvscripting::ScriptEventObject::SetFactoryObject();
    // A second call must not connect again, or every change would queue its events twice.
    if (stateChanged_.connected())
        return;
    app::Transport& transport = app::Transport::Get();
    // Read before connecting: with a recording already running, a start value of false would make
    // the next change report it as newly started.
    recordingReported_ = transport.IsRecording();
    stateChanged_ = transport.ConnectTransportStateChanged(
        [this](StateWord newState, StateWord oldState) { OnTransportStateChanged(newState, oldState); });
}

// Works only on its arguments and the static type names, so it needs no live transport. Example:
// going from 0x80 to 0x180 while not recording, with none reported, gives just PauseStarted, since
// the playing bit is set in both words. Going from 0x480 to 0x400 gives just PlayerStopped.
std::vector<std::string> TransportEvent::EventTypesOf(StateWord newState, StateWord oldState, bool recording,
                                                      bool& recordingReported)
{
    // The names are held by reference, not copied; they are static members and last as long as
    // this table.
    struct Bit {
        unsigned int mask;
        const std::string& started;
        const std::string& stopped;
    };
    static const Bit kBits[] = {
        {app::Transport::kTransportState_Paused, kEventType_PauseStarted, kEventType_PauseStopped},
        {app::Transport::kTransportState_Playing, kEventType_PlayerStarted, kEventType_PlayerStopped},
        {app::Transport::kTransportState_Looping, kEventType_LoopStarted, kEventType_LoopStopped},
    };
    std::vector<std::string> types;
    // A bit that differs and was set before has just been cleared, so the old word alone tells
    // stopped from started.
    for (const Bit& bit : kBits)
        if (newState.HasAny(bit.mask) != oldState.HasAny(bit.mask))
            types.push_back(oldState.HasAny(bit.mask) ? bit.stopped : bit.started);
    // With an old word of 0, a running recording is reported even if it was reported before. A
    // recording that is not running is still reported only as a change, so no stray RecordStopped
    // appears.
    const bool resend = oldState.Get() == 0;
    if (recording != recordingReported || (resend && recording)) {
        types.push_back(recording ? kEventType_RecordStarted : kEventType_RecordStopped);
        recordingReported = recording;
    }
    return types;
}

void TransportEvent::OnTransportStateChanged(StateWord newState, StateWord oldState)
{
    // Asked once, so all events of this change rest on the same answer.
    const bool recording = app::Transport::Get().IsRecording();
    // The target is given as a function, so the transport object is looked up when that function
    // is called, not while the event is queued.
    for (const std::string& type : EventTypesOf(newState, oldState, recording, recordingReported_))
        zvscripting::events::QueueEvent(GetClassname(), type, zvscripting::events::EventInitializer(),
                                        [] { return TransportObject::GetCachedObject(); });
}

PlayerEventEventObject::PlayerEventEventObject() : zvscripting::ScriptEventObject(GetClassname()) {}

PlayerEventEventObject::~PlayerEventEventObject() = default;

const char* PlayerEventEventObject::GetClassname() { return "PlayerEvent"; }

const char* PlayerEventEventObject::GetDescription() { return "Audio player event"; }

// Sets just the object flag; unlike the transport's event types, the player's get no constants.
void PlayerEventEventObject::DefineObject()
{
    zvscripting::definition::Items<PlayerEventEventObject> items;
    items.AddObjectFlag(zvscripting::kObjectFlag_Excluded);
}

} // namespace hsc::dom
