#pragma once
// The back end's worker pool for asynchronous operations.

#include <cstddef>

#include "hbe/AsyncOperation.h"

namespace hbe::AsyncQueueManager {

/// Queue types.
enum QueueType : int {
    kQueue_Normal = 0,  ///< document jobs
    kQueue_Conform = 1, ///< conforming files as they are opened
    kQueue_Preview = 2, ///< previews, which a user waits for
};

/// Hands an operation that has not started to the worker pool. Workers take waiting operations by
/// priority: those raised with SetHighPriority first, then previews, then conforming jobs, then
/// normal jobs, each in the order queued. False for a null operation, an unknown queue type, or an
/// operation that is queued, running or ended already.
bool Queue(AsyncOperationPtr operation, int queueType);

/// The operation's own Cancel / EmergencyAbort (a queued one leaves the queue at once).
void Cancel(AsyncOperationPtr operation);
void EmergencyAbort(AsyncOperationPtr operation);

/// Moves a waiting operation ahead of every other waiting one that is not raised yet; nothing for
/// an operation that is not waiting.
void SetHighPriority(AsyncOperationPtr operation);

/// Cancels every waiting operation that carries `hash` (a nil hash matches none); returns how
/// many.
size_t CancelQueuedOperationsWithHash(const zvcore::utility::Guid& hash);

/// How many operations the back end runs at once.
unsigned int GetCurrentThreadCount();

/// Operations waiting and running now.
size_t GetQueuedCount();
size_t GetRunningCount();

} // namespace hbe::AsyncQueueManager
