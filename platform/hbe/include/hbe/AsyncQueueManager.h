#pragma once
// The back end's worker pool for asynchronous operations.

#include <cstddef>
#include <vector>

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
/// normal jobs, each in the order queued. False for a null operation, an unknown queue type, an
/// operation that is queued, running or ended already, while the manager shuts down, and (reported
/// as a failed check) while no main thread is registered to deliver the signals on.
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
/// The operations running now, in the order they began.
std::vector<AsyncOperationPtr> GetRunningOperations();

/// True when no operation waits, runs, or has ended without its finished signal having been
/// delivered yet. A host that pumps the main-thread queue until this holds has heard every end.
bool IsIdle();

/// For the end of the module's life, on the main thread: cancels every waiting and running
/// operation, waits until the workers have stopped and joins them, then delivers every finished
/// signal still due, so no slot runs after the services it uses are gone. Queueing is refused
/// meanwhile; afterwards the manager starts its workers again when next given work.
void Shutdown();

} // namespace hbe::AsyncQueueManager
