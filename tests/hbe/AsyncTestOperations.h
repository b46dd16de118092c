#pragma once
// Operations and helpers for the tests of the asynchronous operations.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hbe/AsyncOperation.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace asynctest {

inline zvcore::threads::MainThreadQueue& MainQueue() { return zvcore::threads::MainThreadQueue::Get(); }

/// Wakes a main thread that pumps while it waits for a condition set by a worker.
inline void Poke() { MainQueue().Post([] {}); }

/// Waits (bounded) for `done` while the main-thread queue is not pumped, so nothing queued for
/// the main thread runs meanwhile: work that needs it cannot get past such a wait.
inline bool WaitWithoutPumping(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/// Pumps the main-thread queue until `done` holds (bounded, so a fault fails instead of hanging).
inline bool PumpUntil(const std::function<bool()>& done)
{
    return MainQueue().RunUntil(done, std::chrono::seconds(20));
}

/// A journal shared by workers and the main thread.
struct Journal {
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

/// Runs `work` as its Process, journalling "run <name>".
class TestOperation : public hbe::AsyncOperation {
public:
    TestOperation(std::string name, Journal* journal = nullptr, std::function<void(TestOperation&)> work = {})
        : AsyncOperation(u"Working...", zvcore::UTF8to16(name)), name(std::move(name)), journal_(journal),
          work_(std::move(work))
    {
    }

    const std::string name;
    std::atomic<int> runs{0};
    std::atomic<uint64_t> thread{0};

    using AsyncOperation::AddWarning;
    using AsyncOperation::SetCompletionText;
    using AsyncOperation::SetProgress;

protected:
    void Process() override
    {
        ++runs;
        thread = zvcore::threads::GetCurrentThreadID();
        if (journal_)
            journal_->Add("run " + name);
        if (work_)
            work_(*this);
        Poke();
    }

private:
    Journal* journal_;
    std::function<void(TestOperation&)> work_;
};

/// Stays in Process until released or cancelled, looking at the cancel request between short
/// blocks of work.
class BlockingOperation : public hbe::AsyncOperation {
public:
    explicit BlockingOperation(std::string name = "blocker", Journal* journal = nullptr)
        : AsyncOperation(u"Blocking...", u"Block"), name(std::move(name)), journal_(journal)
    {
    }

    void Release() { gate_.Open(); }

    const std::string name;
    std::atomic<bool> inside{false};
    std::atomic<bool> left{false};

protected:
    void Process() override
    {
        if (journal_)
            journal_->Add("run " + name);
        inside = true;
        Poke();
        while (!IsCancelRequested() && !gate_.PassThrough(2)) {
        }
        inside = false;
        left = true;
        Poke();
    }

private:
    Journal* journal_;
    zvcore::threads::Gate gate_;
};

/// Counts the deliveries of an operation's signals; checks they arrive on the main thread.
struct Deliveries {
    void Watch(hbe::AsyncOperation& op, int group = 50)
    {
        EXPECT_TRUE(op.ConnectToProcessingStartedSignal([this](hbe::AsyncOperationPtr) { Count(started); }, group));
        EXPECT_TRUE(op.ConnectToProcessingFinishedSignal([this](hbe::AsyncOperationPtr) { Count(finished); }, group));
    }
    void Count(std::atomic<int>& counter)
    {
        EXPECT_TRUE(zvcore::threads::CurrentThreadIsMainThread());
        ++counter;
    }
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
};

using BlockerPtr = boost::intrusive_ptr<BlockingOperation>;
using TestOpPtr = boost::intrusive_ptr<TestOperation>;

/// Keeps every worker busy until the blockers are released.
inline std::vector<BlockerPtr> OccupyWorkers()
{
    std::vector<BlockerPtr> blockers;
    for (unsigned i = 0; i < hbe::AsyncQueueManager::GetCurrentThreadCount(); ++i) {
        blockers.emplace_back(new BlockingOperation);
        EXPECT_TRUE(hbe::AsyncQueueManager::Queue(blockers.back(), hbe::AsyncQueueManager::kQueue_Normal));
    }
    EXPECT_TRUE(PumpUntil([&] {
        return std::all_of(blockers.begin(), blockers.end(), [](const BlockerPtr& b) { return b->inside.load(); });
    }));
    return blockers;
}

inline void ReleaseAll(const std::vector<BlockerPtr>& blockers)
{
    for (const auto& b : blockers)
        b->Release();
    EXPECT_TRUE(PumpUntil([&] {
        return std::all_of(blockers.begin(), blockers.end(), [](const BlockerPtr& b) {
            return b->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
        });
    }));
}

/// Every test runs with the test thread as the main thread.
class AsyncFixture : public ::testing::Test {
protected:
    void SetUp() override { zvcore::threads::RegisterMainThread(); }
    void TearDown() override { MainQueue().RunUntilIdle(); }
};

} // namespace asynctest
