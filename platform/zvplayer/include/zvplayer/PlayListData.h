#pragma once
// A play list handed to a player: regions played in order, each optionally continuing elsewhere.

#include <cstdint>
#include <vector>

namespace zvplayer {

/// One region, seven signed 64-bit fields in this order.
struct PlayListEntry {
    int64_t number = 0;
    int64_t start = 0;        ///< region start, samples
    int64_t end = 0;          ///< region end (exclusive), samples
    int64_t repeatCount = 1;  ///< how many times the region plays
    int64_t continueAt = -1;  ///< where playback goes after the region; -1: the next region
    int64_t regionStart = 0;  ///< the region start again, as the list was made
    int64_t reserved = 0;

    friend bool operator==(const PlayListEntry&, const PlayListEntry&) = default;
};

struct PlayListData {
    std::vector<PlayListEntry> entries;
    uint64_t firstEntry = 0;    ///< entry the list starts at
    uint64_t loopBackEntry = 0; ///< entry a looping list resumes at after its last one

    bool Empty() const { return entries.empty(); }
    friend bool operator==(const PlayListData&, const PlayListData&) = default;
};

} // namespace zvplayer
