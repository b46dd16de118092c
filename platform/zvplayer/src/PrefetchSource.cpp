/*
 * Keeps the read position, play-list cursor and frame bookkeeping of a prefetching reader.
 * AdvancePosition steps a position by frames in the direction of speed_, wrapping at the loop and
 * then following the play list's regions. Start sets the positions that SetOffset later shifts.
 * ResetFrames and FrameReturned share outstanding_ and gate_ under resetLock_, so the gate opens
 * once the last outstanding slot is back.
 */
#include "zvplayer/PrefetchSource.h"

#include <cstdlib>

#include "zvcore/utility/HighPrecisionTime.h"
#include "zvplayer/AudioFrame.h"

namespace zvplayer {

template <typename Frame>
PrefetchSource<Frame>::PrefetchSource() = default;

template <typename Frame>
PrefetchSource<Frame>::~PrefetchSource() = default;

template <typename Frame>
void PrefetchSource<Frame>::SetSpeed(float speed)
{
    if (speed == speed_)
        return;
    previousSpeed_ = speed_;
    speed_ = speed;
}

template <typename Frame>
void PrefetchSource<Frame>::SetSpeedAtPosition(float speed, int64_t position)
{
    SetSpeed(speed);
    // Only a change of sign goes on; a product of zero, to or from a standstill, leaves the read
    // position alone. Reversing at 100 outside any loop or region gives 98.
    if (speed_ * previousSpeed_ >= 0.0f)
        return;
    std::lock_guard guard(mutex_);
    int64_t moved = position;
    AdvancePosition(&moved, 2);
    readPosition_ = moved;
}

template <typename Frame>
void PrefetchSource<Frame>::AdvancePosition(int64_t* position, int64_t count)
{
    int64_t result = *position;
    if (speed_ > 0.0f) {
        result += count;
        // The end position is itself played, hence the 1: with a loop from 10 to 20, 21 becomes
        // 10, and backwards 9 becomes 20.
        if (result > endPosition_ && looping_)
            result = result - 1 + (loopStartPosition_ - endPosition_);
    } else {
        result -= count;
        if (result < loopStartPosition_ && looping_)
            result = result + 1 + (endPosition_ - loopStartPosition_);
        else if (result < 0)
            result = 0;
    }
    // Regions are in samples; without a frame size they cannot be placed.
    if (regions_.empty() || currentRegion_ >= regions_.size() || frameSize_ == 0) {
        *position = result;
        return;
    }
    PrefetchRegion* region = &regions_[currentRegion_];
    const int64_t regionEnd = region->end / frameSize_;
    if (result <= regionEnd) {
        *position = result;
        return;
    }
    // The region's last frame is played too, so the first frame past it has overshoot 0 and lands
    // exactly on the next start.
    const int64_t overshoot = result - regionEnd - 1;
    if (region->repeatCount > 1) {
        // A repeatCount of 3 jumps back twice; the third time the count is cleared for a later
        // visit and the cursor moves on.
        ++region->repetitionsDone;
        result = region->start / frameSize_ + overshoot;
        if (region->repetitionsDone < region->repeatCount) {
            *position = result;
            return;
        }
        region->repetitionsDone = 0;
    }
    ++currentRegion_;
    if (currentRegion_ >= regions_.size() && looping_)
        currentRegion_ = size_t(loopBackRegion_);
    if (currentRegion_ < regions_.size())
        *position = regions_[currentRegion_].start / frameSize_ + overshoot;
    else
        *position = result;
}

template <typename Frame>
void PrefetchSource<Frame>::SetPlayListActive(bool active)
{
    playListActive_ = active;
    if (!regions_.empty())
        currentRegion_ = size_t(firstRegion_);
}

template <typename Frame>
void PrefetchSource<Frame>::SetOffset(int64_t offset)
{
    // Moves by the difference only: going from offset 5 to 8 adds 3, and setting 8 again adds
    // nothing.
    readPosition_ += offset - offset_;
    offset_ = offset;
    offsetPosition_ = readPosition_;
}

template <typename Frame>
int64_t PrefetchSource<Frame>::GetPrefetchFrameCount() const
{
    if (frameSize_ == 0)
        return 1;
    // One more than the whole frames that fit: an amount of 1000 with frame size 256 gives 4, and
    // 1024 gives 5.
    return static_cast<int64_t>(double(prefetchAmount_) / double(frameSize_) + 1.0);
}

template <typename Frame>
int64_t PrefetchSource<Frame>::GetPlayLength() const
{
    return std::llabs(endPosition_ - (looping_ ? loopStartPosition_ : startPosition_));
}

template <typename Frame>
void PrefetchSource<Frame>::Start(int64_t startPosition, int64_t offset)
{
    running_ = true;
    counter1_ = 0;
    startPosition_ = startPosition;
    offset_ = offset;
    readPosition_ = startPosition;
    startCopy_ = startPosition;
    offsetPosition_ = startPosition;
    secondStartCopy_ = startPosition;
    deliveryIndex_ = -1;
    positionMarker_ = -1;
    atomicWord_.exchange(0);
    startTick_ = zvcore::utility::HighPrecisionTime::GetTickCount();
    counter2_ = 0;
    counter3_ = 0;
}

template <typename Frame>
void PrefetchSource<Frame>::Stop()
{
    running_ = false;
    atomicWord_.exchange(0);
}

template <typename Frame>
void PrefetchSource<Frame>::ResetFrames(bool recycleNow, PrefetchFrameSlot* const* slots)
{
    if (!ready_)
        return;
    // Held to the end, so that no FrameReturned can slip in between filling outstanding_ and
    // setting the gate.
    std::lock_guard guard(resetLock_);
    for (int32_t i = 0; slots && i < frameCount_; ++i) {
        PrefetchFrameSlot* slot = slots[i];
        if (!slot)
            continue;
        if ((slot->data1 || slot->data2) && slot->state.load() != 1) {
            OnFrameReset(slot->data1 ? slot->data1 : slot->data2);
            slot->second.exchange(1);
            slot->state.exchange(0);
            outstanding_.insert(slot);
        }
        if (recycleNow)
            slot->Recycle();
    }
    if (recycleNow) {
        outstanding_.clear();
        gate_.Open();
    } else {
        // Closed first, then opened again at once if no slot is owed; otherwise FrameReturned
        // opens it.
        gate_.Close();
        if (outstanding_.empty())
            gate_.Open();
    }
}

template <typename Frame>
size_t PrefetchSource<Frame>::GetOutstandingFrameCount() const
{
    std::lock_guard guard(resetLock_);
    return outstanding_.size();
}

template <typename Frame>
void PrefetchSource<Frame>::FrameReturned(PrefetchFrameSlot* slot)
{
    std::lock_guard guard(resetLock_);
    // A slot that was not outstanding erases nothing and so cannot open the gate.
    if (outstanding_.erase(slot) != 0 && outstanding_.empty())
        gate_.Open();
}

template <typename Frame>
void PrefetchSource<Frame>::SetPlayListRegions(std::vector<PrefetchRegion> regions, uint64_t first, uint64_t loopBack)
{
    regions_ = std::move(regions);
    firstRegion_ = first;
    loopBackRegion_ = loopBack;
    currentRegion_ = size_t(first);
}

// The member definitions are visible only here, so another frame type needs its own instantiation
// line.
template class PrefetchSource<AudioFrame*>;

} // namespace zvplayer
