#include "hbe/AsyncQueueManager.h"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "OperationAccess.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/ThreadPool.h"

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
        pool_ = std::make_unique<zvcore::threads::ThreadPool>(threadCount_, "hbe");
        for (unsigned i = 0; i < threadCount_; ++i) {
            slots_.push_back(pool_->CreateExecutor());
            idleSlots_.push_back(i);
        }
    }

    ~Manager()
    {
        std::vector<AsyncOperationPtr> running;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            for (auto& list : waiting_)
                list.clear();
            for (AsyncOperation* op : running_)
                running.emplace_back(op);
        }
        for (const auto& op : running)
            op->Cancel();
        running.clear();
        slots_.clear();
        pool_.reset(); // lets the running work see the cancel and return, then joins
    }

    unsigned ThreadCount() const { return threadCount_; }

    bool Queue(AsyncOperationPtr op, int queueType)
    {
        if (!op || queueType < kQueue_Normal || queueType > kQueue_Preview)
            return false;
        if (!detail::OperationAccess::MarkQueued(*op))
            return false;
        int slot = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                detail::OperationAccess::UnmarkQueued(*op);
                return false;
            }
            waiting_[RankOf(queueType)].push_back(op);
            if (!idleSlots_.empty()) {
                slot = static_cast<int>(idleSlots_.back());
                idleSlots_.pop_back();
            }
        }
        if (slot >= 0)
            Kick(static_cast<unsigned>(slot));
        return true;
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
        size_t count = 0;
        for (const auto& list : waiting_)
            for (const auto& op : list)
                count += detail::OperationAccess::IsQueued(*op) ? 1 : 0;
        return count;
    }

    size_t RunningCount() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_.size();
    }

private:
    void Kick(unsigned slot)
    {
        if (!slots_[slot]->CallAsync([this, slot] { RunSlot(slot); })) {
            std::lock_guard<std::mutex> lock(mutex_);
            idleSlots_.push_back(slot);
        }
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

unsigned int GetCurrentThreadCount() { return TheManager().ThreadCount(); }
size_t GetQueuedCount() { return TheManager().QueuedCount(); }
size_t GetRunningCount() { return TheManager().RunningCount(); }

} // namespace hbe::AsyncQueueManager

namespace hbe::detail {

void RemoveFromQueue(AsyncOperation& op) { AsyncQueueManager::TheManager().Remove(op); }

} // namespace hbe::detail
