/*
 * Keeps usage events and data groups in one in-process queue that a single mutex guards. Logging
 * calls build a complete RecordedEvent before taking the lock, then append it; a group is the same
 * kind of entry with a nonzero identifier, by which later pairs find it in the queue. Session text
 * and anonymisation stand apart and do not touch the queue.
 */
#include "chronlog/Chronlog.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "chronlog/Record.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/MixHash.h"

namespace chronlog {
namespace {

constexpr int32_t kDigestTextSize = 64 + 1;

struct Record {
    std::mutex mutex;
    std::deque<RecordedEvent> events;
    uint32_t nextGroupId = 1;
};

Record& TheRecord()
{
    static Record record;
    return record;
}

std::atomic<bool> gLogGeneratingRequired{true};

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// The oldest event makes room when the record is full. Called with the record's lock held.
void AppendLocked(Record& r, RecordedEvent event)
{
    // A group dropped here can no longer be found, so UTAddToGroup ignores its identifier from
    // then on.
    if (r.events.size() >= kRecordCapacity)
        r.events.pop_front();
    r.events.push_back(std::move(event));
}

void Append(RecordedEvent event)
{
    Record& r = TheRecord();
    std::lock_guard lock(r.mutex);
    AppendLocked(r, std::move(event));
}

RecordedEvent MakeEvent(UTLogHandle handle, const char* category, const char* subcategory,
                        const char* value, const void* data, uint32_t dataLength)
{
    RecordedEvent e;
    e.handle = handle;
    e.category = Text(category);
    e.subcategory = Text(subcategory);
    e.value = Text(value);
    if (data && dataLength > 0)
        e.data.assign(static_cast<const char*>(data), dataLength);
    return e;
}

} // namespace

std::vector<RecordedEvent> RecordedEvents()
{
    Record& r = TheRecord();
    std::lock_guard lock(r.mutex);
    return {r.events.begin(), r.events.end()};
}

void ClearRecord()
{
    Record& r = TheRecord();
    std::lock_guard lock(r.mutex);
    // The group counter keeps running, so an identifier from before the clear does not match the
    // next group opened.
    r.events.clear();
}

void SetLogGeneratingRequired(bool required) { gLogGeneratingRequired = required; }

} // namespace chronlog

using chronlog::RecordedEvent;

extern "C" {

int32_t UTIsLogGeneratingRequired(void) { return chronlog::gLogGeneratingRequired ? 1 : 0; }

void UTLogEvent(UTLogHandle handle, const char* category, const char* subcategory, const char* value,
                const void* data, uint32_t dataLength)
{
    chronlog::Append(chronlog::MakeEvent(handle, category, subcategory, value, data, dataLength));
}

void UTNewDataGroup(UTLogHandle handle, const char* category, const char* subcategory,
                    const char* value, uint32_t* groupId, const void* data, uint32_t dataLength)
{
    RecordedEvent e = chronlog::MakeEvent(handle, category, subcategory, value, data, dataLength);
    chronlog::Record& r = chronlog::TheRecord();
    // The identifier is taken and the group appended under one lock, so queue order follows the
    // order of numbering. Append would lock the same non-recursive mutex again, hence
    // AppendLocked.
    std::lock_guard lock(r.mutex);
    e.groupId = r.nextGroupId++;
    // After 4294967295 the counter wraps to 0, which marks plain events, so it moves on to 1.
    if (r.nextGroupId == 0)
        r.nextGroupId = 1;
    if (groupId)
        *groupId = e.groupId;
    chronlog::AppendLocked(r, std::move(e));
}

void UTAddToGroup(UTLogHandle handle, uint32_t groupId, const char* key, const char* value)
{
    // Plain events carry 0, so without this test the pair would land on the newest of them.
    if (groupId == 0)
        return;
    chronlog::Record& r = chronlog::TheRecord();
    std::lock_guard lock(r.mutex);
    // Newest first: should identifiers repeat after the counter wraps, the latest group gets the
    // pair.
    for (auto it = r.events.rbegin(); it != r.events.rend(); ++it) {
        if (it->groupId != groupId)
            continue;
        if (it->pairs.size() < chronlog::kGroupPairCapacity)
            it->pairs.emplace_back(chronlog::Text(key), chronlog::Text(value));
        return;
    }
}

bool UTGetSessionInfo(UTLogHandle handle, const char** info)
{
    if (!handle || !info)
        return false;
    // One session per process; the text stays put for the library's lifetime.
    static const std::string session =
        "session " + zvcore::UTF16to8(zvcore::utility::Guid::Create().AsString());
    *info = session.c_str();
    return true;
}

int32_t UTAnonymizeGetBufferSize(const char* text, uint32_t length)
{
    return text ? chronlog::kDigestTextSize : 0;
}

void UTAnonymize(const char* text, uint32_t length, int32_t bufferSize, char* buffer)
{
    if (!buffer || bufferSize <= 0)
        return;
    // Set first, so a null text or a short buffer still leaves a terminated string.
    buffer[0] = '\0';
    if (!text || bufferSize < chronlog::kDigestTextSize)
        return;
    zvcore::utility::MixHash hash;
    hash.MixInData(text, length);
    static const char kHex[] = "0123456789abcdef";
    char* out = buffer;
    // The high half goes first, so byte 0x3f gives "3f". The loop has no bound of its own:
    // kDigestTextSize must cover two characters per digest byte plus the terminator.
    for (uint8_t b : hash.Digest()) {
        *out++ = kHex[b >> 4];
        *out++ = kHex[b & 0xF];
    }
    *out = '\0';
}

} // extern "C"
