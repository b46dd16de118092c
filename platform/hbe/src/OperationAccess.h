#pragma once
// What the queue manager and the multi-operation need of an operation beyond its public face.

#include <cstddef>
#include <functional>
#include <memory>

#include "hbe/AsyncOperation.h"

namespace hbe::detail {

/// Marks a finished delivery as outstanding for as long as it lives; copies share the mark. Taken
/// before the operation leaves the running list, so the back end never looks idle in between.
using UndeliveredMark = std::shared_ptr<void>;
UndeliveredMark CountUndelivered();
/// Finished deliveries that are marked and have not run (nor been dropped by the queue).
size_t UndeliveredCount();

struct ExecuteOptions {
    /// Return only once the finished signal has been delivered (or `giveUp` answers true).
    bool waitForFinished = false;
    /// Ends the waits for deliveries early; asked whenever something changes.
    std::function<bool()> giveUp;
    /// Called once the operation has ended, before its finished delivery is handed on (after
    /// which the caller's reference may be the last).
    std::function<void()> onEnded;
};

struct OperationAccess {
    /// Idle -> queued; false when the operation is not idle.
    static bool MarkQueued(AsyncOperation& op);
    /// Queued -> idle, for a queueing that could not go through.
    static void UnmarkQueued(AsyncOperation& op);
    static bool IsQueued(const AsyncOperation& op);

    /// Runs the operation to its end on this thread when it has not started (false otherwise,
    /// and `onEnded` is not called). Signals as the class describes.
    static bool Execute(AsyncOperationPtr op, const ExecuteOptions& options);
    /// Off the main thread: waits until the finished signal has been delivered or `giveUp` holds.
    /// On the main thread it cannot wait (the delivery is queued behind the caller) and returns.
    static void WaitForFinishedDelivery(const AsyncOperation& op, const std::function<bool()>& giveUp);
    /// Whether the operation has ended (finished status set).
    static bool HasEnded(const AsyncOperation& op);
    /// On the main thread: delivers the started or the finished signal, once each.
    static void Deliver(const AsyncOperationPtr& op, bool finishedSignal);
    /// Queues the finished delivery on the main thread, carrying `mark` until it has run.
    static void PostFinishedDelivery(AsyncOperationPtr op, UndeliveredMark mark);
    /// On the registered main thread, for an operation that has ended and is not being destroyed:
    /// delivers its finished signal now unless that has happened (a queued delivery then finds
    /// nothing to do). Elsewhere nothing.
    static void DeliverFinishedNowIfEnded(AsyncOperation& op);
};

/// One monitor for every wait on a delivery or on the end of a run: such waits are rare and short,
/// so a single condition is enough and keeps the wake-ups simple.
void NotifyWaiters();
void WaitUntil(const std::function<bool()>& condition);

/// The queue manager's side of cancelling a waiting operation.
void RemoveFromQueue(AsyncOperation& op);

} // namespace hbe::detail
