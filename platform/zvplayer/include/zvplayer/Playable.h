#pragma once
// Something a player can play: where it is, where its playback starts, whether it loops, and the
// tuning of its scrubbing requests. All stored as given; the device moves nothing in this stand-in.

#include <cstdint>

namespace zvplayer {

class Playable {
public:
    /// How many scrub requests may wait before older ones are dropped; the value is kept as given.
    virtual void SetScrubRequestQueueSize(int32_t size) { scrubRequestQueueSize_ = size; }
    int32_t GetScrubRequestQueueSize() const { return scrubRequestQueueSize_; }

    /// The current position, in samples of the player's time base.
    virtual void SetPosition(int64_t position) { position_ = position; }
    int64_t GetPosition() const { return position_; }
    /// Where the current or next pass starts, in samples.
    virtual void SetStartTime(int64_t time) { startTime_ = time; }
    int64_t GetStartTime() const { return startTime_; }
    virtual void SetLooping(bool looping) { looping_ = looping; }
    bool IsLooping() const { return looping_; }

protected:
    Playable() = default;
    virtual ~Playable() = default;

private:
    int32_t scrubRequestQueueSize_ = 6;
    int64_t position_ = 0;
    int64_t startTime_ = 0;
    bool looping_ = false;
};

} // namespace zvplayer
