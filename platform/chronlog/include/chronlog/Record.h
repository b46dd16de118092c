#pragma once
// What Chronlog recorded, for the host's diagnostics and for tests. The record keeps the newest
// kRecordCapacity events and groups; older ones are dropped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace chronlog {

constexpr size_t kRecordCapacity = 1000;
/// Pairs kept per data group; later pairs are dropped.
constexpr size_t kGroupPairCapacity = 1000;

struct RecordedEvent {
    const void* handle = nullptr;
    std::string category;
    std::string subcategory; ///< empty when none was given
    std::string value;
    std::string data;
    uint32_t groupId = 0; ///< 0 for a plain event, the group's identifier for a data group
    std::vector<std::pair<std::string, std::string>> pairs; ///< a group's pairs, in order added
};

/// A copy of the record, oldest first.
std::vector<RecordedEvent> RecordedEvents();
void ClearRecord();

/// What UTIsLogGeneratingRequired answers (true until changed).
void SetLogGeneratingRequired(bool required);

} // namespace chronlog
