#pragma once
// A source that reads frames ahead of the play position for a playback stream. It keeps the read
// position in frames, the play and loop range, the play-list regions, the speed and the frame
// bookkeeping the stream drives; reading itself is the kind's. Only the stream and the reading
// worker call it; the speed reversal and the frame resets take locks of their own.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "zvcore/threads/Gate.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvplayer {

/// One slot of a stream's frame queue, as a reset sees it.
struct PrefetchFrameSlot {
    std::atomic<uint32_t> state{0};
    std::atomic<uint32_t> second{0};
    void* data1 = nullptr;
    void* data2 = nullptr;
    /// Gives the slot's frame back to its source.
    virtual void Recycle() {}
    virtual ~PrefetchFrameSlot() = default;
};

/// A play-list region in samples.
struct PrefetchRegion {
    int64_t start = 0;
    int64_t end = 0;
    uint32_t repeatCount = 1;
    uint32_t repetitionsDone = 0;
};

template <typename Frame>
class PrefetchSource : public zvcore::utility::RefCountedObject {
public:
    ~PrefetchSource() override;

    virtual void SetStreamValue1(int64_t value) { streamValues_[0] = value; }
    virtual void SetStreamValue2(int64_t value) { streamValues_[1] = value; }
    virtual void SetStartPosition(int64_t position) { startPosition_ = position; }
    virtual int64_t GetStartPosition() const { return startPosition_; }
    virtual void SetStreamValue3(int64_t value) { streamValues_[2] = value; }
    virtual void SetEndPosition(int64_t position) { endPosition_ = position; }
    virtual int64_t GetEndPosition() const { return endPosition_; }
    virtual void SetStreamValue4(int64_t value) { streamValues_[3] = value; }
    virtual void SetLoopStartPosition(int64_t position) { loopStartPosition_ = position; }
    virtual int64_t GetLoopStartPosition() const { return loopStartPosition_; }
    /// Sets the speed; a reversal of direction moves the read position to `position` advanced by
    /// two frames the new way.
    virtual void SetSpeedAtPosition(float speed, int64_t position);
    virtual void SetSpeed(float speed);
    /// Moves `*position` by `count` frames the way the speed points, following the loop and the
    /// play-list regions.
    virtual void AdvancePosition(int64_t* position, int64_t count);
    virtual int64_t GetFixedCount() const { return 2; }
    virtual void SetLooping(bool looping) { looping_ = looping; }
    virtual bool IsLooping() const { return looping_; }
    virtual void SetPlayListActive(bool active);
    virtual bool GetSecondFlag() const { return secondFlag_; }
    virtual void SetSecondFlag(bool flag) { secondFlag_ = flag; }
    virtual bool IsPlayListActive() const { return playListActive_; }
    virtual void SetDeliveryIndex(int64_t index) { deliveryIndex_ = index; }
    virtual int64_t GetFrameSize() const { return frameSize_; }
    virtual int64_t GetOffset() const { return offset_; }
    virtual void SetOffset(int64_t offset);
    virtual int64_t GetOffsetPosition() const { return offsetPosition_; }
    virtual void SetPrefetchAmount(int64_t amount) { prefetchAmount_ = amount; }
    virtual int64_t GetPrefetchAmount() const { return prefetchAmount_; }
    /// Prefetch amount ÷ frame size + 1; 1 while the frame size is 0.
    virtual int64_t GetPrefetchFrameCount() const;
    virtual int64_t GetPlayLength() const;
    virtual void Start(int64_t startPosition, int64_t offset);
    virtual void Stop();
    virtual void OnFrameReset(void* frameData) {}
    /// Resets the handed-out frames of `slots`; a frame still in use stays outstanding and
    /// closes the gate until it comes back (recycleNow gives every frame back at once).
    virtual void ResetFrames(bool recycleNow, PrefetchFrameSlot* const* slots);
    virtual int64_t GetFramesCapacity() const { return int64_t(frameCount_) * frameSize_; }
    virtual void EmptyHook() {}

    // --- the reading kind's side
    int64_t GetReadPosition() const { return readPosition_; }
    void SetReadPosition(int64_t position) { readPosition_ = position; }
    float GetSpeed() const { return speed_; }
    bool IsRunning() const { return running_; }
    bool IsReady() const { return ready_; }
    void SetReady(bool ready) { ready_ = ready; }
    void SetFrameSize(int64_t size) { frameSize_ = size; }
    void SetFrameCount(int32_t count) { frameCount_ = count; }
    int32_t GetFrameCount() const { return frameCount_; }
    /// Replaces the regions; `first` is where the list starts, `loopBack` where a looping list
    /// resumes after its last region.
    void SetPlayListRegions(std::vector<PrefetchRegion> regions, uint64_t first, uint64_t loopBack);
    const std::vector<PrefetchRegion>& GetPlayListRegions() const { return regions_; }
    /// The region being played; the region count when past the last.
    size_t GetCurrentRegionIndex() const { return currentRegion_; }
    zvcore::threads::Gate& GetGate() { return gate_; }
    size_t GetOutstandingFrameCount() const;
    /// A reset frame came back.
    void FrameReturned(PrefetchFrameSlot* slot);

protected:
    PrefetchSource();

private:
    bool ready_ = false;
    int64_t streamValues_[4] = {0, 0, 0, 0};
    int64_t startPosition_ = 0;
    int64_t endPosition_ = 0;
    int64_t loopStartPosition_ = 0;
    bool running_ = false;
    bool playListActive_ = false;
    bool secondFlag_ = false;
    bool looping_ = false;
    float previousSpeed_ = 1.0f;
    float speed_ = 1.0f;
    int64_t startCopy_ = 0;
    int64_t readPosition_ = 0;
    int64_t deliveryIndex_ = -1;
    int64_t offset_ = 0;
    int64_t offsetPosition_ = 0;
    int64_t frameSize_ = 0;
    int64_t secondStartCopy_ = 0;
    int64_t prefetchAmount_ = 0;
    std::mutex mutex_;
    int32_t frameCount_ = 0;
    std::vector<PrefetchRegion> regions_;
    uint64_t firstRegion_ = 0;
    uint64_t loopBackRegion_ = 0;
    size_t currentRegion_ = 0;
    std::atomic<uint32_t> atomicWord_{0};
    int64_t positionMarker_ = -1;
    uint64_t startTick_ = 0;
    int64_t counter1_ = 0;
    uint32_t counter2_ = 0;
    uint32_t counter3_ = 0;
    zvcore::threads::Gate gate_{true};
    mutable std::recursive_mutex resetLock_;
    std::set<PrefetchFrameSlot*> outstanding_;
};

class AudioFrame;

/// A prefetch source of audio frames. GetNextFrame hands out the frame at the read position and
/// advances it (a negative result: nothing to hand out); RecycleBuffer takes a frame back.
class AudioPrefetchSource : public PrefetchSource<AudioFrame*> {
public:
    virtual int64_t GetNextFrame(AudioFrame** frame) = 0;
    virtual void RecycleBuffer(AudioFrame* frame) = 0;
    /// Channels of the frames handed out.
    virtual int32_t GetChannelCount() const = 0;

protected:
    AudioPrefetchSource() = default;
};

extern template class PrefetchSource<AudioFrame*>;

} // namespace zvplayer
