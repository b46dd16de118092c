#pragma once
// Events for scripts. Firing code queues an event from any thread; after the script's top-level
// code the run delivers the queued events in order, on the scripting thread: it makes an object of
// the event class (the library sets its type and target), lets the set-up function fill it, and
// hands it to the listeners the script registered for the type on the target, then on each object
// up the target's "ancestor" chain, each listener once. Events queued while no run is under way are
// dropped; the queue counts against the run's memory cap.

#include <string>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "zvscripting/ScriptObject.h"

namespace zvscripting::events {

/// Fills a new event object (cast it to the event class). Runs on the scripting thread.
using EventInitializer = boost::function<void(const boost::intrusive_ptr<ScriptEventObject>&)>;
/// Gives the target when the event is delivered (on the scripting thread); null drops the event.
using TargetGetter = boost::function<ScriptObjectPtr()>;

/// Queues an event of `eventClass` and `eventType` at `target`; true when queued.
bool QueueEvent(const ScriptObjectPtr& target, const char* eventClass, const std::string& eventType,
                EventInitializer initializer = EventInitializer());
/// The same, with the target found when the event is delivered.
bool QueueEvent(const char* eventClass, const std::string& eventType, EventInitializer initializer,
                TargetGetter targetGetter);

} // namespace zvscripting::events
