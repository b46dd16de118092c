#pragma once
// Events for scripts. Firing code queues an event from any thread; after the script's top-level
// code the run delivers the queued events in order, on the scripting thread: it makes an object of
// the event class (the library sets its type and target), lets the set-up function fill it, and
// hands it to the listeners the script registered for the type on the target, then on each object
// up the target's "ancestor" chain, each listener once. Events queued while no run is under way are
// dropped; the queue counts against the run's memory cap.
//
// A notification that raises many events at once (a ripple moves thousands of clips) queues them
// as one EventBatch: each event is a small plain record copied into the batch, filled and targeted
// at delivery by the plain functions of its kind, with its type's text shared (EventType) and the
// texts its records point at kept by the batch. The batch is queued under one lock and one charge,
// so the firing thread allocates, locks and counts references per notification, not per event.

#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptObject.h"

namespace zvscripting {
class ScriptRun;
}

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

/// An event type's text, held once for the process: equal texts give the same EventType, and
/// events of the type point at the one text. Any thread.
class EventType {
public:
    explicit EventType(std::string_view text);

    const std::string& Text() const { return *text_; }
    bool operator==(const EventType& other) const { return text_ == other.text_; }

private:
    const std::string* text_;
};

/// The bytes a record event's record may take.
constexpr size_t kEventRecordBytes = 64;

/// How the events of one kind are made from their records, on the scripting thread: the event
/// class (text that lives as long as the program, as a class's name does), the fill of a new event
/// object and the target (null drops the event). Make one with MakeRecordEventKind.
struct RecordEventKind {
    const char* eventClass = nullptr;
    void (*fill)(const void* record, const boost::intrusive_ptr<ScriptEventObject>& event) = nullptr;
    ScriptObjectPtr (*target)(const void* record) = nullptr;
};

/// A kind whose records are `Record`s, so that a batch takes only those for it.
template <typename Record>
struct RecordEventKindOf : RecordEventKind {};

/// The kind of events whose records are `Record`s, filled by `Fill(const Record&, event)` and
/// targeted by `Target(const Record&)`.
template <typename Record, auto Fill, auto Target>
RecordEventKindOf<Record> MakeRecordEventKind(const char* eventClass)
{
    RecordEventKindOf<Record> kind;
    kind.eventClass = eventClass;
    kind.fill = [](const void* record, const boost::intrusive_ptr<ScriptEventObject>& event) {
        Fill(*static_cast<const Record*>(record), event);
    };
    kind.target = [](const void* record) -> ScriptObjectPtr { return Target(*static_cast<const Record*>(record)); };
    return kind;
}

/// One queued record event: its kind, its type's text and a copy of its record.
struct RecordEvent {
    const RecordEventKind* kind = nullptr;
    const std::string* type = nullptr;
    alignas(alignof(std::max_align_t)) unsigned char record[kEventRecordBytes];

    const void* Record() const { return record; }
};

namespace detail {
/// A queued batch's events and the texts its records point at; read-only once queued.
struct BatchEvents {
    std::vector<RecordEvent> events;
    std::deque<zvcore::UTF16String> texts;
};
} // namespace detail

/// The events of one notification, queued together in the order they were added, after whatever
/// was queued before and before whatever is queued after. Made and filled on one thread; the kinds
/// it is given must outlive the run (make them static).
class EventBatch {
public:
    EventBatch() = default;
    /// Room for `expected` events, so a large notification grows its buffer once.
    explicit EventBatch(size_t expected);
    EventBatch(const EventBatch&) = delete;
    EventBatch& operator=(const EventBatch&) = delete;

    /// Adds an event of `kind` and `type` whose record is a copy of `record` (plain data that
    /// points only at texts kept by this batch, or at what outlives the run).
    template <typename Record>
    void Add(const RecordEventKindOf<Record>& kind, const EventType& type, const Record& record)
    {
        static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);
        static_assert(sizeof(Record) <= kEventRecordBytes && alignof(Record) <= alignof(std::max_align_t));
        RecordEvent& event = Append(kind, type);
        std::memcpy(event.record, &record, sizeof(Record));
    }
    /// Keeps `text` until the batch's events are delivered or dropped; the copy's address does not
    /// change.
    const zvcore::UTF16String* KeepText(zvcore::UTF16String text);

    size_t Size() const { return data_ ? data_->events.size() : 0; }
    /// The bytes the batch holds, which its queuing charges against the run's cap.
    size_t Bytes() const;

    /// Queues the events with one charge for all of them; false (queuing none) when no run is under
    /// way or the charge was refused, which the run then reports as out of memory. Empty afterwards.
    bool Queue();

private:
    friend class zvscripting::ScriptRun;

    RecordEvent& Append(const RecordEventKind& kind, const EventType& type);
    detail::BatchEvents& Data();

    std::shared_ptr<detail::BatchEvents> data_;
    size_t expected_ = 0;
    size_t textBytes_ = 0;
};

} // namespace zvscripting::events
