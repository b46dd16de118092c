#pragma once
// Something a player can play: where it is, where its pass starts and ends, the selection it
// knows of, its speed and looping, and the tuning of its scrubbing requests. The values are kept
// as given; the player that derives from it moves the position while it plays.

#include <atomic>
#include <cstdint>

namespace zvplayer {

class Playable {
public:
    /// How many scrub requests may wait before older ones are dropped; the value is kept as given.
    virtual void SetScrubRequestQueueSize(int32_t size) { scrubRequestQueueSize_ = size; }
    int32_t GetScrubRequestQueueSize() const { return scrubRequestQueueSize_; }

    /// The current position, in samples of the player's time base.
    virtual void SetPosition(int64_t position) { position_.store(position); }
    int64_t GetPosition() const { return position_.load(); }
    /// Where the current or next pass starts, in samples.
    virtual void SetStartTime(int64_t time) { startTime_ = time; }
    int64_t GetStartTime() const { return startTime_; }
    /// Where a pass ends when it stops at its end time; 0 until set.
    virtual void SetEndTime(int64_t time) { endTime_ = time; }
    int64_t GetEndTime() const { return endTime_; }
    /// Whether a pass stops at the end of the play range rather than running on.
    virtual void SetStopAtEndTime(bool stop) { stopAtEndTime_ = stop; }
    bool GetStopAtEndTime() const { return stopAtEndTime_; }
    virtual void SetLooping(bool looping) { looping_ = looping; }
    bool IsLooping() const { return looping_; }
    /// The document's selection as the player knows it, [start, end).
    virtual void SetSelection(int64_t start, int64_t end)
    {
        selectionStart_ = start;
        selectionEnd_ = end;
    }
    int64_t GetSelectionStart() const { return selectionStart_; }
    int64_t GetSelectionEnd() const { return selectionEnd_; }
    /// Playback speed: 1.0 normal, negative backwards.
    virtual void SetSpeed(float speed) { speed_ = speed; }
    float GetSpeed() const { return speed_; }
    /// Whether a running pass may punch in to record.
    virtual void SetCanPunchIn(bool can) { canPunchIn_ = can; }
    bool CanPunchIn() const { return canPunchIn_; }

    virtual bool IsScrubbing() const { return false; }
    virtual int64_t GetCurrentScrubPosition() const { return GetPosition(); }
    /// Where a looping pass goes back to.
    virtual int64_t GetLoopBackTime() const { return startTime_; }
    /// The command queue: its capacity and how much of it is used (0, 0 when there is none).
    virtual void GetCommandQueueSizeInfo(int64_t& capacity, int64_t& used) const
    {
        capacity = 0;
        used = 0;
    }

protected:
    Playable() = default;
    virtual ~Playable() = default;
    /// The position as the device's callback moves it.
    std::atomic<int64_t>& PositionForDevice() { return position_; }

private:
    int32_t scrubRequestQueueSize_ = 6;
    std::atomic<int64_t> position_{0};
    int64_t startTime_ = 0;
    int64_t endTime_ = 0;
    int64_t selectionStart_ = 0;
    int64_t selectionEnd_ = 0;
    float speed_ = 1.0f;
    bool stopAtEndTime_ = false;
    bool looping_ = false;
    bool canPunchIn_ = false;
};

} // namespace zvplayer
