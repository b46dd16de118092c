#include "zvscripting/events/ScriptEvents.h"

#include <mutex>
#include <unordered_set>

namespace zvscripting::events {

namespace {

// The event types' texts: a few dozen for the program's life. Never destroyed, so an event type
// kept in a static stays good whatever the order statics go in.
struct TypeTexts {
    std::mutex mutex;
    std::unordered_set<std::string> texts;
};

TypeTexts& GetTypeTexts()
{
    static TypeTexts* const texts = new TypeTexts;
    return *texts;
}

} // namespace

EventType::EventType(std::string_view text)
{
    TypeTexts& types = GetTypeTexts();
    std::lock_guard<std::mutex> lock(types.mutex);
    // The set's elements keep their addresses as it grows.
    text_ = &*types.texts.emplace(text).first;
}

EventBatch::EventBatch(size_t expected) : expected_(expected) {}

detail::BatchEvents& EventBatch::Data()
{
    if (!data_) {
        data_ = std::make_shared<detail::BatchEvents>();
        data_->events.reserve(expected_);
    }
    return *data_;
}

RecordEvent& EventBatch::Append(const RecordEventKind& kind, const EventType& type)
{
    RecordEvent& event = Data().events.emplace_back();
    event.kind = &kind;
    event.type = &type.Text();
    return event;
}

const zvcore::UTF16String* EventBatch::KeepText(zvcore::UTF16String text)
{
    const zvcore::UTF16String& kept = Data().texts.emplace_back(std::move(text));
    textBytes_ += sizeof(zvcore::UTF16String) + (kept.capacity() + 1) * sizeof(char16_t);
    return &kept;
}

size_t EventBatch::Bytes() const
{
    if (!data_)
        return 0;
    return sizeof(detail::BatchEvents) + data_->events.capacity() * sizeof(RecordEvent) + textBytes_;
}

} // namespace zvscripting::events
