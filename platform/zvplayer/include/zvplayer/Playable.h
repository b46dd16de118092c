#pragma once
// Something a player can play: it keeps the tuning of its scrubbing requests.

#include <cstdint>

namespace zvplayer {

class Playable {
public:
    /// How many scrub requests may wait before older ones are dropped; the value is kept as given.
    virtual void SetScrubRequestQueueSize(int32_t size) { scrubRequestQueueSize_ = size; }
    int32_t GetScrubRequestQueueSize() const { return scrubRequestQueueSize_; }

protected:
    Playable() = default;
    virtual ~Playable() = default;

private:
    int32_t scrubRequestQueueSize_ = 6;
};

} // namespace zvplayer
