/*
 * Runs tasks on a bounded set of worker threads and builds serial executors on top of them. An
 * executor's call goes into its Strand, ordered by due time; the Strand then posts a single Drain
 * task to the Core, where a worker picks it up and runs the calls that are due. Delayed calls also
 * post a timer task that kicks the Strand later. Strands hold the Core weakly, so an executor may
 * outlive its pool, and its calls are then refused.
 */
#include "zvcore/threads/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

#include "zvcore/debug/Assert.h"

namespace zvcore::threads {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;
using Task = std::function<void()>;

// An exception leaving a thread's function would end the process, so it is caught and reported
// here, and the worker goes on to its next task.
template <class F>
void RunReported(const F& task, const char* where)
{
    try {
        task();
    } catch (const std::exception& e) {
        debug::BreakAfterAssertDialog(nullptr, where, std::string("the call threw: ") + e.what(),
                                      __FILE__, __LINE__, __func__);
    } catch (...) {
        debug::BreakAfterAssertDialog(nullptr, where, "the call threw an unknown exception",
                                      __FILE__, __LINE__, __func__);
    }
}

} // namespace

// Shared state of the pool; the mutex guards the queues, the flags, the idle count and the growth
// of workers. Threads use a plain this pointer, which holds because the pool's destructor joins
// them before it lets go of the Core.
struct ThreadPool::Core {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::deque<Task> ready;
    std::multimap<SteadyTime, Task> delayed;
    // Workers start as the work needs them, up to `most`: a pool a run hardly uses costs it no
    // threads to start and join. Only grows, under the mutex, until stopping.
    std::vector<std::thread> workers;
    unsigned int most = 1;
    unsigned int idle = 0; // workers waiting for work
    std::string name;

    // Returns false, without keeping the task, once the pool is stopping. A delay of zero or less
    // goes straight to the ready queue.
    bool Post(Task task, std::chrono::milliseconds delay)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                return false;
            if (delay <= std::chrono::milliseconds(0))
                ready.push_back(std::move(task));
            else
                delayed.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
            // A worker for every task ready to run and one waiting for the next delayed one.
            const size_t wanted = ready.size() + (delayed.empty() ? 0 : 1);
            // With one idle worker, one ready task and a delayed one, wanted is 2 and a second
            // worker starts; without the delayed task the idle worker is enough.
            if (wanted > idle && workers.size() < most) {
                workers.emplace_back([this] { WorkerLoop(); });
                ::pthread_setname_np(workers.back().native_handle(), name.c_str());
            }
        }
        wake.notify_one();
        return true;
    }

    // The mutex is held except while a task runs or the worker waits. Each pass checks everything
    // afresh, so a spurious wake-up does no harm.
    void WorkerLoop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (stopping)
                return;
            const SteadyTime now = std::chrono::steady_clock::now();
            // The multimap is sorted by due time, so the scan can stop at the first entry still in
            // the future. Due tasks join the back of the ready queue.
            while (!delayed.empty() && delayed.begin()->first <= now) {
                ready.push_back(std::move(delayed.begin()->second));
                delayed.erase(delayed.begin());
            }
            if (!ready.empty()) {
                Task task = std::move(ready.front());
                ready.pop_front();
                // Tasks run unlocked so that they can post more work and other workers can
                // proceed.
                lock.unlock();
                RunReported(task, "call on a worker thread");
                task = nullptr; // release what it holds before taking the lock again
                lock.lock();
            } else if (!delayed.empty()) {
                const SteadyTime next = delayed.begin()->first; // the node may go while we wait
                ++idle;
                wake.wait_until(lock, next);
                --idle;
            } else {
                ++idle;
                wake.wait(lock);
                --idle;
            }
        }
    }
};

namespace {

using Call = boost::function<void()>;

// One executor's calls: run in order of due time, never two at once.
class Strand : public std::enable_shared_from_this<Strand> {
public:
    explicit Strand(std::weak_ptr<ThreadPool::Core> core) : core_(std::move(core)) {}

    // Stores the call, then arranges for the strand to be woken. A false result means that the
    // strand is shut down or the pool is gone or stopping.
    bool Add(const Call& call, unsigned int delayMs)
    {
        auto core = core_.lock();
        if (!core)
            return false;
        const auto delay = std::chrono::milliseconds(delayMs);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (shutDown_)
                return false;
            // The due time is taken before the timer is posted, so the call is already due when
            // its timer fires. A call added at 0 ms with delay 50 runs after one added at 10 ms
            // with delay 0.
            calls_.emplace(Key{std::chrono::steady_clock::now() + delay, nextSeq_++}, call);
        }
        if (delayMs == 0)
            return Kick(*core);
        std::weak_ptr<Strand> weak = weak_from_this();
        std::weak_ptr<ThreadPool::Core> weakCore = core_;
        // The timer only wakes the strand; the strand's own order decides what runs.
        return core->Post(
            [weak, weakCore] {
                auto strand = weak.lock();
                auto pool = weakCore.lock();
                if (strand && pool)
                    strand->Kick(*pool);
            },
            delay);
    }

    // Drops the calls that have not begun and refuses new ones. It does not wait for a call
    // already running, since mutex_ is free during calls.
    void Shutdown()
    {
        std::map<Key, Call> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        shutDown_ = true;
        dropped.swap(calls_);
        // `dropped` goes after the lock (declared first, destroyed last).
    }

    bool IsShutDown() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return shutDown_ || core_.expired();
    }

private:
    // The sequence number keeps calls with equal due times in the order they were added, and keeps
    // their map keys distinct.
    struct Key {
        SteadyTime due;
        uint64_t seq;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : seq < o.seq; }
    };

    // Posts a Drain unless one is already posted or running; that flag is what stops two workers
    // from running the same strand at once.
    bool Kick(ThreadPool::Core& core)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (draining_ || shutDown_)
                return !shutDown_;
            draining_ = true;
        }
        // The drain task owns the strand, so the strand outlives its executor until Drain returns.
        auto self = shared_from_this();
        if (core.Post([self] { self->Drain(); }, std::chrono::milliseconds(0)))
            return true;
        std::lock_guard<std::mutex> lock(mutex_);
        draining_ = false;
        return false;
    }

    void Drain()
    {
        for (;;) {
            Call call;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (shutDown_ || calls_.empty()
                    || calls_.begin()->first.due > std::chrono::steady_clock::now()) {
                    // Cleared under the same lock that found nothing due. A call added afterwards
                    // sees the flag down and posts a new Drain, so no wake-up is lost between the
                    // two.
                    draining_ = false;
                    return;
                }
                // Moved out and erased first, so the call runs without the lock and may itself add
                // calls or shut the strand down.
                call = std::move(calls_.begin()->second);
                calls_.erase(calls_.begin());
            }
            RunReported(call, "call on an executor");
        }
    }

    std::weak_ptr<ThreadPool::Core> core_;
    mutable std::mutex mutex_;
    std::map<Key, Call> calls_;
    uint64_t nextSeq_ = 0;
    bool draining_ = false;
    bool shutDown_ = false;
};

class PoolExecutor : public AsyncExecutor {
public:
    explicit PoolExecutor(std::weak_ptr<ThreadPool::Core> core)
        : strand_(std::make_shared<Strand>(std::move(core)))
    {
    }
    // Destroying the executor discards its waiting calls, so its owner must keep it for as long as
    // they should still run.
    ~PoolExecutor() override { strand_->Shutdown(); }

    bool CallAsync(const Call& call, unsigned int delayMs) override
    {
        return !call.empty() && strand_->Add(call, delayMs);
    }
    void Shutdown() override { strand_->Shutdown(); }
    bool IsShutDown() const override { return strand_->IsShutDown(); }

private:
    std::shared_ptr<Strand> strand_;
};

} // namespace

ThreadPool::ThreadPool(unsigned int threadCount, std::string name) : core_(std::make_shared<Core>())
{
    core_->most = std::max(1u, threadCount);
    core_->name = name.substr(0, 15); // the kernel's limit for thread names
    // Room for the largest number of workers is set aside once, so adding one never moves the
    // others.
    core_->workers.reserve(core_->most);
}

// Lets running tasks finish, then discards the queued ones without running them. It must not run
// on one of the pool's own workers, since a thread cannot join itself.
ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->stopping = true;
    }
    core_->wake.notify_all();
    // No worker starts once stopping is set.
    for (std::thread& worker : core_->workers)
        worker.join();
    // Leftover tasks are swapped out and destroyed after the mutex is released, because their
    // destructors can run code of their own.
    std::deque<Task> ready;
    std::multimap<SteadyTime, Task> delayed;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        ready.swap(core_->ready);
        delayed.swap(core_->delayed);
    }
}

unsigned int ThreadPool::ThreadCount() const { return core_->most; }

boost::shared_ptr<AsyncExecutor> ThreadPool::CreateExecutor()
{
    return boost::shared_ptr<AsyncExecutor>(new PoolExecutor(core_));
}

ThreadPool& ThreadPool::IOBound()
{
    // Built on first use and shared by the executors that CreateIOBoundExecutor returns.
    static ThreadPool pool(4, "hv-io");
    return pool;
}

boost::shared_ptr<AsyncExecutor> CreateIOBoundExecutor() { return ThreadPool::IOBound().CreateExecutor(); }

} // namespace zvcore::threads
