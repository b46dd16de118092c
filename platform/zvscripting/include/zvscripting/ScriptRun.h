#pragma once
// The one script run under way, whatever the engine: its settings, deadline and memory account,
// the queue of events and scripting-thread calls, the work it waits for, and the turn that lets one
// thread at a time touch the model.
//
// The engine makes a ScriptRun on the main thread and calls Execute with the run's body. Execute
// starts the scripting thread and parks the main thread: the main thread pumps its queue only while
// the scripting thread waits (a main-thread call, a gate, events), and the scripting thread goes on
// only once the main thread has finished the call it was running. So members on the scripting
// thread may read the model without locks while the main thread is parked.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/events/ScriptEvents.h"
#include "zvscripting/threads/ScriptThreads.h"

namespace zvscripting {

struct ScriptRunSettings {
    /// From the start of Execute; the run then ends with the time-limit error.
    std::chrono::milliseconds timeLimit{60000};
    /// Bytes the engine's heap and the event queue may hold together.
    size_t memoryCap = size_t(256) << 20;
    /// What the application object's "arguments" gives.
    std::vector<zvcore::UTF16String> arguments;
    /// GetIgnoreDOMExcludeFlag() for the run (put back afterwards).
    bool ignoreExclusion = false;
    /// The engine's name, for the application object's "engineName".
    std::string engineName;
};

/// One queued piece of scripting-thread work: a posted function, or an event to deliver (one queued
/// with its own set-up function, or a record event of a batch).
struct QueuedWork {
    boost::function<void()> function;
    std::string eventClass;
    std::string eventType;
    events::EventInitializer initializer;
    events::TargetGetter targetGetter;
    ScriptObjectPtr target;
    /// A record event of a batch, and the batch, which holds it and the texts it points at.
    const events::RecordEvent* recordEvent = nullptr;
    std::shared_ptr<const void> recordBatch;

    bool IsEvent() const { return function.empty(); }
    /// The event's class and type, whichever way it was queued.
    const char* EventClass() const { return recordEvent ? recordEvent->kind->eventClass : eventClass.c_str(); }
    const std::string& EventType() const { return recordEvent ? *recordEvent->type : eventType; }
    /// Scripting thread: the event's target (found now where it is found at delivery); null drops
    /// the event.
    ScriptObjectPtr FindTarget() const;
    /// Scripting thread: fills a new event object of the event's class.
    void Fill(const boost::intrusive_ptr<ScriptEventObject>& event) const;
};

class ScriptRun {
public:
    explicit ScriptRun(ScriptRunSettings settings);
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    /// The run under way, or null. Stable on the run's scripting thread; other threads use the
    /// free functions of ScriptThreads.h and ScriptEvents.h, which take the run under a lock.
    static ScriptRun* Current();

    const ScriptRunSettings& GetSettings() const { return settings_; }

    /// Main thread: runs `body` on a new scripting thread (with a large stack) while this thread
    /// parks and pumps as the turn allows; returns when the body has returned, rethrowing what it
    /// threw. Once per run.
    void Execute(const std::function<void()>& body);
    bool IsScriptingThread() const;

    std::chrono::steady_clock::time_point GetDeadline() const { return deadline_; }
    bool IsPastDeadline() const { return std::chrono::steady_clock::now() >= deadline_; }

    /// Books `bytes` against the cap; false (booking nothing) when the cap would be passed.
    bool Charge(size_t bytes);
    void Discharge(size_t bytes);
    size_t GetUsed() const;
    /// Raises the cap by `reserve` once the run is ending, so its error can be told and its heap
    /// taken down.
    void LiftCap(size_t reserve);
    /// True once a charge was refused.
    bool WasMemoryExhausted() const;

    /// Any thread: queues work for the scripting thread; false when its charge was refused.
    bool Queue(QueuedWork work);
    /// Any thread: queues the batch's events after what is queued, under one lock and one charge;
    /// false (queuing none) when the charge was refused. The batch is empty afterwards.
    bool Queue(events::EventBatch& batch);
    /// Scripting thread: the next queued work, waiting (the main thread pumping) while none is
    /// queued but work pends; false when none is queued and none pends. Throws the time-limit error
    /// at the deadline and the out-of-memory error once the queue could not take an event. `work`
    /// is cleared first. A batch gives its events one at a time; its charge is given back with its
    /// last.
    bool TakeNext(QueuedWork& work);
    threads::PendingWorkToken BeginPendingWork();
    size_t GetPendingWorkCount() const;

    /// The object the run's global "app" gives (set by the engine as it publishes the globals).
    void SetApplicationObject(ScriptObjectPtr object);
    ScriptObjectPtr GetApplicationObject() const;

    struct Impl;

private:
    friend ScriptObjectPtr GetRunApplicationObject();

    /// Books `bytes` and, under the queue's lock, appends an entry that `fill` sets; false (the
    /// queue refused, which TakeNext reports) when the cap would be passed.
    template <typename Fill>
    bool Append(size_t bytes, Fill&& fill);

    ScriptRunSettings settings_;
    std::chrono::steady_clock::time_point deadline_;
    ScriptObjectPtr application_;
    std::unique_ptr<Impl> impl_;
};

/// The application object of the run under way (Current's), else null.
ScriptObjectPtr GetRunApplicationObject();

} // namespace zvscripting
