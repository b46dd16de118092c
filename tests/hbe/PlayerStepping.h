#pragma once
// Runs a player's pass on the stopped device clock, one period at a time, for tests that need to
// know exactly how far the device has played.

#include <chrono>
#include <functional>

#include <boost/intrusive_ptr.hpp>

#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"

namespace hbetest {

/// Runs the stopped clock period by period, pumping the main thread, until `done` or a bound.
/// The worker gets the time it needs to keep ahead; the waits are bounded, not sleeps.
inline bool StepPlayerUntil(const boost::intrusive_ptr<zvplayer::Player>& player, const std::function<bool()>& done,
                            int maxPeriods = 4000)
{
    auto& queue = zvcore::threads::MainThreadQueue::Get();
    for (int i = 0; i < maxPeriods && !done(); ++i) {
        int64_t capacity = 0, used = 0;
        queue.RunUntil([&] { return player->GetCommandQueueSizeInfo(capacity, used), used > 1 || done(); },
                       std::chrono::milliseconds(200));
        zvaudiodevice::RunClockPeriods(1);
        queue.RunUntilIdle();
    }
    return done();
}

} // namespace hbetest
