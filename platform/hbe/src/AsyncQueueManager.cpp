#include "hbe/AsyncQueueManager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "OperationAccess.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/ThreadPool.h"
#include "zvcore/threads/Threads.h"

namespace hbe::AsyncQueueManager {

namespace {

// Waiting lists in the order workers take from them.
enum Rank { kRank_High, kRank_Preview, kRank_Conform, kRank_Normal, kRankCount };

Rank RankOf(int queueType)
{
    switch (queueType) {
    case kQueue_Preview: return kRank_Preview;
    case kQueue_Conform: return kRank_Conform;
    default: return kRank_Normal;
    }
}

class Manager {
public:
    Manager()
    {
        // The main-thread queue must outlive the workers, which post to it until they stop.
        zvcore::threads::MainThreadQueue::Get();
        const unsigned hardware = std::thread::hardware_concurrency();
        threadCount_ = std::clamp(hardware, 2u, 8u);
    }

    ~Manager() { StopAndJoin(); }

    unsigned ThreadCount() const { return threadCount_; }

    bool Queue(AsyncOperationPtr op, int queueType)
    {
        if (!op || queueType < kQueue_Normal || queueType > kQueue_Preview)
            return false;
        // Finished signals are delivered on the main thread; without one they would run on
        // whichever thread pumped the queue first, or never.
        if (zvcore::threads::MainThreadID() == 0) {
            zvcore::debug::BreakAfterAssertDialog(nullptr, "MainThreadID() != 0",
                                                  "an operation was queued before a main thread was registered",
                                                  __FILE__, __LINE__, __func__);
            return false;
        }
        if (!detail::OperationAccess::MarkQueued(*op))
            return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                detail::OperationAccess::UnmarkQueued(*op);
                return false;
            }
            if (!pool_)
                StartPool();
            waiting_[RankOf(queueType)].push_back(op);
            if (!idleSlots_.empty()) {
                const unsigned slot = idleSlots_.back();
                idleSlots_.pop_back();
                Kick(slots_[slot], slot);
            }
        }
        return true;
    }

    /// Cancels what waits and runs, joins the workers and, on the main thread, delivers every
    /// finished signal still due. Queueing is refused meanwhile and works again afterwards.
    void Shutdown()
    {
        StopAndJoin();
        if (zvcore::threads::CurrentThreadIsRegisteredMainThread()) {
            // Every worker has stopped, so every delivery is queued already: this does not wait.
            zvcore::threads::MainThreadQueue::Get().RunUntil([] { return detail::UndeliveredCount() == 0; },
                                                             std::chrono::seconds(10));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }

    bool IsIdle() const
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!running_.empty() || CountQueued() != 0)
                return false;
        }
        return detail::UndeliveredCount() == 0;
    }

    void Remove(AsyncOperation& op)
    {
        AsyncOperationPtr dropped; // released after the lock
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& list : waiting_) {
            auto it = std::find_if(list.begin(), list.end(), [&](const AsyncOperationPtr& p) { return p.get() == &op; });
            if (it != list.end()) {
                dropped = std::move(*it);
                list.erase(it);
                return;
            }
        }
    }

    void Raise(const AsyncOperationPtr& op)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int rank = kRank_Preview; rank < kRankCount; ++rank) {
            auto& list = waiting_[rank];
            auto it = std::find(list.begin(), list.end(), op);
            if (it != list.end()) {
                list.erase(it);
                waiting_[kRank_High].push_back(op);
                return;
            }
        }
    }

    std::vector<AsyncOperationPtr> WaitingWithHash(const zvcore::utility::Guid& hash)
    {
        std::vector<AsyncOperationPtr> found;
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& list : waiting_)
            for (const auto& op : list)
                if (op->GetHash() == hash)
                    found.push_back(op);
        return found;
    }

    size_t QueuedCount() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return CountQueued();
    }

    size_t RunningCount() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_.size();
    }

    // A running operation is held by its worker until it has been forgotten here.
    std::vector<AsyncOperationPtr> Running() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::vector<AsyncOperationPtr>(running_.begin(), running_.end());
    }

private:
    // Under the lock.
    void StartPool()
    {
        pool_ = std::make_unique<zvcore::threads::ThreadPool>(threadCount_, "hbe");
        slots_.clear();
        idleSlots_.clear();
        for (unsigned i = 0; i < threadCount_; ++i) {
            slots_.push_back(pool_->CreateExecutor());
            idleSlots_.push_back(i);
        }
    }

    // Under the lock. The executor only queues the call, so this does not wait for the worker.
    void Kick(const zvcore::threads::AsyncExecutorPtr& executor, unsigned slot)
    {
        if (!executor->CallAsync([this, slot] { RunSlot(slot); }))
            idleSlots_.push_back(slot);
    }

    // Under the lock.
    size_t CountQueued() const
    {
        size_t count = 0;
        for (const auto& list : waiting_)
            for (const auto& op : list)
                count += detail::OperationAccess::IsQueued(*op) ? 1 : 0;
        return count;
    }

    // Refuses new work, cancels the waiting and the running operations, waits until every worker
    // has let go of its operation and joins the workers.
    void StopAndJoin()
    {
        std::vector<AsyncOperationPtr> ending;
        std::unique_ptr<zvcore::threads::ThreadPool> pool;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            for (auto& list : waiting_) {
                for (auto& op : list)
                    if (detail::OperationAccess::IsQueued(*op))
                        ending.push_back(std::move(op));
                list.clear();
            }
            for (AsyncOperation* op : running_)
                ending.emplace_back(op);
        }
        // Waiting ones end as cancelled at once; running ones when their work next looks.
        for (const auto& op : ending)
            op->Cancel();
        ending.clear();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            noneRunning_.wait(lock, [this] { return running_.empty(); });
            pool = std::move(pool_);
            slots_.clear();
            idleSlots_.clear();
        }
        pool.reset(); // the workers are idle now: this only joins them
    }

    // One worker's loop: runs waiting operations until none is left.
    void RunSlot(unsigned slot)
    {
        for (;;) {
            AsyncOperationPtr op;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                op = TakeNext();
                if (!op) {
                    idleSlots_.push_back(slot);
                    return;
                }
                running_.push_back(op.get());
            }
            AsyncOperation* raw = op.get();
            auto forget = [this, raw] {
                std::lock_guard<std::mutex> lock(mutex_);
                running_.erase(std::find(running_.begin(), running_.end(), raw));
                if (running_.empty())
                    noneRunning_.notify_all();
            };
            detail::ExecuteOptions options;
            options.onEnded = forget;
            // Execute hands the reference on with the finished delivery.
            if (!detail::OperationAccess::Execute(std::move(op), options))
                forget();
        }
    }

    // Under the lock. Entries cancelled or started elsewhere meanwhile are dropped.
    AsyncOperationPtr TakeNext()
    {
        if (stopping_)
            return nullptr;
        for (auto& list : waiting_) {
            while (!list.empty()) {
                AsyncOperationPtr op = std::move(list.front());
                list.pop_front();
                if (detail::OperationAccess::IsQueued(*op))
                    return op;
            }
        }
        return nullptr;
    }

    mutable std::mutex mutex_;
    std::condition_variable noneRunning_;
    unsigned threadCount_ = 2;
    std::unique_ptr<zvcore::threads::ThreadPool> pool_;
    std::vector<zvcore::threads::AsyncExecutorPtr> slots_;
    std::vector<unsigned> idleSlots_;
    std::array<std::deque<AsyncOperationPtr>, kRankCount> waiting_;
    std::vector<AsyncOperation*> running_; // erased before each can go away
    bool stopping_ = false;
};

Manager& TheManager()
{
    static Manager manager;
    return manager;
}

} // namespace

bool Queue(AsyncOperationPtr operation, int queueType) { return TheManager().Queue(std::move(operation), queueType); }

void Cancel(AsyncOperationPtr operation)
{
    if (operation)
        operation->Cancel();
}

void EmergencyAbort(AsyncOperationPtr operation)
{
    if (operation)
        operation->EmergencyAbort();
}

void SetHighPriority(AsyncOperationPtr operation)
{
    if (operation && detail::OperationAccess::IsQueued(*operation))
        TheManager().Raise(operation);
}

size_t CancelQueuedOperationsWithHash(const zvcore::utility::Guid& hash)
{
    if (hash.IsNil())
        return 0;
    size_t count = 0;
    for (const auto& op : TheManager().WaitingWithHash(hash)) {
        if (detail::OperationAccess::IsQueued(*op)) {
            op->Cancel();
            ++count;
        }
    }
    return count;
}

void Shutdown() { TheManager().Shutdown(); }

bool IsIdle() { return TheManager().IsIdle(); }

unsigned int GetCurrentThreadCount() { return TheManager().ThreadCount(); }
size_t GetQueuedCount() { return TheManager().QueuedCount(); }
size_t GetRunningCount() { return TheManager().RunningCount(); }
std::vector<AsyncOperationPtr> GetRunningOperations() { return TheManager().Running(); }

} // namespace hbe::AsyncQueueManager

namespace hbe::detail {

void RemoveFromQueue(AsyncOperation& op) { AsyncQueueManager::TheManager().Remove(op); }

} // namespace hbe::detail
