#include "zvscripting/ScriptRun.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "zvcore/threads/BlockingHook.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/SpinWait.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptingLifecycle.h"

namespace zvscripting {

namespace {

// The run under way; QueueEvent and the posts from other threads take it under this lock, and
// the run leaves it under the lock before it goes.
std::mutex gRunMutex;
ScriptRun* gCurrent = nullptr;
// The run whose scripting thread this is.
thread_local ScriptRun* tScriptingRun = nullptr;

constexpr size_t kScriptingThreadStack = size_t(64) << 20;
// A main thread with nothing due looks again this often (delayed calls, a manual clock).
constexpr std::chrono::milliseconds kIdleLook(20);
// The scripting thread moves off the main thread's core at most this often: a move costs tens of
// microseconds, and a scheduler that keeps putting the two together wins.
constexpr std::chrono::milliseconds kLeaveCoreEvery(2);

} // namespace

// The queue of scripting-thread work and the count of pending work; shared with the pending-work
// tokens, which may outlive the run.
struct WorkQueue {
    // One piece of work, or a batch of events handed out one at a time from `next`; `charged` is
    // given back as the work (the batch's last event) is taken.
    struct Entry {
        QueuedWork work;
        std::shared_ptr<const events::detail::BatchEvents> batch;
        size_t next = 0;
        size_t charged = 0;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Entry> queue;
    size_t pending = 0;
    bool refused = false;
};

// The turn: the scripting thread holds it while it runs; the main thread runs calls only while
// the scripting thread has given it away, and the scripting thread takes it back only once the
// main thread is between calls. Shared with the queue's post listener, which a posting thread may
// still be calling after the run has ended.
// The state moves by compare-and-swap, so a hand-over takes no lock: each side spins while the
// other has a core of its own and sleeps on the condition only when the other is slow to answer;
// a change takes the lock to wake a sleeper only when one is there.
// A main-thread call of the scripting thread (the most frequent hand-over by far) does not go
// through the state or the queue: the scripting thread hands the call over, the main thread takes
// it, runs it and answers, each on a cache line of its own that only it writes (but for the
// withdrawal of a call not taken in time), so a call moves one line each way between the cores.
struct Turn {
    enum State : int {
        kScriptHolds, // the scripting thread runs (or waits for a handed call); the main thread is parked
        kGivenAway,   // the scripting thread waits; the main thread may run calls
        kMainRunning, // the main thread runs calls; the scripting thread waits for their end
        kFinished,    // the body has ended
    };
    using time_point = std::chrono::steady_clock::time_point;

    alignas(64) std::atomic<int> state{kScriptHolds};
    std::atomic<int> sleepers{0};
    // Counts changes of the state and posts to the main thread.
    std::atomic<uint64_t> changes{0};
    // Where the scripting thread runs, for the main thread's spin.
    zvcore::threads::SpinPeer scriptingThread;

    // Written by the scripting thread: the count of calls handed over, and the last one with the
    // time by which it must start.
    alignas(64) std::atomic<uint64_t> handedCount{0};
    const boost::function<void()>* handed = nullptr;
    time_point handedUntil;
    // The count of handed calls settled: taken by the main thread, or withdrawn by the scripting
    // thread when the main thread did not take it in time. Whoever moves it settles the call.
    alignas(64) std::atomic<uint64_t> settledCount{0};
    // Written by the main thread: the count of handed calls answered, and whether the last one ran
    // (it does not once its time to start has passed) and what it threw.
    alignas(64) std::atomic<uint64_t> answeredCount{0};
    bool handedRan = false;
    std::exception_ptr handedError;

    alignas(64) std::mutex mutex;
    std::condition_variable changed;

    // Moves the state from `from` to `to`; false (and `from` the state found) when it was not
    // `from`. A move is told like any change.
    bool Move(int& from, int to)
    {
        if (!state.compare_exchange_strong(from, to))
            return false;
        Changed();
        return true;
    }

    void Set(int to)
    {
        state.store(to);
        Changed();
    }

    // Tells a waiting side that something changed (the state, or a post to the main thread).
    void Changed()
    {
        changes.fetch_add(1);
        Wake();
    }

    // Wakes the sleepers after a change of what they wait for. A sleeper counted itself before it
    // looked under the lock: it either sees the change there or is woken here.
    void Wake()
    {
        if (sleepers.load() != 0) {
            std::lock_guard<std::mutex> lock(mutex);
            changed.notify_all();
        }
    }

    // Waits until `ready()` (atomics only) holds or until `until`; `peer` is the thread whose
    // change is awaited. Without `spin` it sleeps at once: for a change not due within
    // microseconds, as while the scripting thread itself waits.
    template <class Ready>
    void Wait(const Ready& ready, const zvcore::threads::SpinPeer& peer, time_point until = time_point::max(),
              bool spin = true)
    {
        if (spin && zvcore::threads::SpinPaired(ready, peer))
            return;
        std::unique_lock<std::mutex> lock(mutex);
        sleepers.fetch_add(1);
        if (until == time_point::max())
            changed.wait(lock, ready);
        else
            changed.wait_until(lock, until, ready);
        sleepers.fetch_sub(1);
    }

    // Waits for a change after `seen` (read before the state that made the caller wait).
    void WaitForChange(uint64_t seen, const zvcore::threads::SpinPeer& peer, time_point until = time_point::max(),
                       bool spin = true)
    {
        Wait([&] { return changes.load(std::memory_order_acquire) != seen; }, peer, until, spin);
    }
};

struct ScriptRun::Impl : zvcore::threads::BlockingHook {
    explicit Impl(ScriptRun& run) : run(run), work(std::make_shared<WorkQueue>()), turn(std::make_shared<Turn>()) {}

    ScriptRun& run;
    std::shared_ptr<WorkQueue> work;
    std::shared_ptr<Turn> turn;
    // The memory account, which the scripting thread books on every allocation of the engine, on
    // a cache line of its own: the main thread reads the fields above on every hand-over.
    alignas(64) std::atomic<size_t> used{0};
    std::atomic<size_t> cap{0};
    alignas(64) pthread_t scriptingThread{};

    std::function<void()> body;
    std::exception_ptr error;
    // When the scripting thread last moved off the main thread's core.
    std::chrono::steady_clock::time_point lastLeft;

    time_point BeginWait() override
    {
        turn->scriptingThread.Note();
        turn->Set(Turn::kGivenAway);
        return run.GetDeadline();
    }

    void EndWait(bool cutShort) override
    {
        // Taken back once the main thread is between calls.
        for (;;) {
            int found = Turn::kGivenAway;
            if (turn->Move(found, Turn::kScriptHolds) || found != Turn::kMainRunning)
                break;
            const uint64_t seen = turn->changes.load();
            if (turn->state.load() == Turn::kMainRunning)
                turn->WaitForChange(seen, zvcore::threads::MainThreadSpinPeer());
        }
        if (cutShort)
            throw ScriptException(kScriptException_TimeLimit);
    }

    Carried CarryMainThreadCall(const boost::function<void()>& call, int timeoutMs) override
    {
        const time_point deadline = run.GetDeadline();
        time_point until = deadline;
        if (timeoutMs >= 0)
            until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
        LeaveMainThreadsCore();
        Turn& t = *turn;
        t.scriptingThread.Note();
        const uint64_t number = t.handedCount.load(std::memory_order_relaxed) + 1;
        t.handed = &call;
        t.handedUntil = until;
        t.handedCount.store(number);
        t.Wake();
        const auto answered = [&] { return t.answeredCount.load(std::memory_order_acquire) == number; };
        t.Wait(answered, zvcore::threads::MainThreadSpinPeer(), until);
        if (!answered()) {
            // Not taken in time: withdrawn, so it never runs, unless the main thread takes it first.
            uint64_t open = number - 1;
            if (t.settledCount.compare_exchange_strong(open, number))
                return NotStarted(until == deadline);
            t.Wait(answered, zvcore::threads::MainThreadSpinPeer());
        }
        if (t.handedError) {
            // Taken out of the turn, so the exception object belongs to this thread alone.
            std::exception_ptr error = std::move(t.handedError);
            t.handedError = nullptr;
            std::rethrow_exception(error);
        }
        return t.handedRan ? Carried::kRan : NotStarted(until == deadline);
    }

    // A call not started in time; past the run's deadline that is the time-limit error.
    static Carried NotStarted(bool atDeadline)
    {
        if (atDeadline)
            throw ScriptException(kScriptException_TimeLimit);
        return Carried::kNotStarted;
    }

    // Waking a sleeper tends to put it on the waker's core, where the two threads then take turns
    // at two switches a call instead of each answering from a core of its own. The scripting
    // thread that finds the main thread on its core moves off it, at most every kLeaveCoreEvery.
    void LeaveMainThreadsCore()
    {
        if (!zvcore::threads::MainThreadSpinPeer().OnCallersCore())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastLeft < kLeaveCoreEvery)
            return;
        lastLeft = now;
        zvcore::threads::LeaveCore();
    }

    // The main thread's side of the handed call `number`: the calls due before it, as the queue
    // would have run them, then the call taken unless withdrawn meanwhile (so a long call among
    // those due still lets the scripting thread give up at its time-out), and run unless its time
    // to start has passed.
    void RunHandedCall(zvcore::threads::MainThreadQueue& queue, uint64_t number)
    {
        Turn& t = *turn;
        zvcore::threads::Clock::time_point due;
        if (queue.NextDueTime(due) && due <= queue.Now())
            queue.RunUntilIdle();
        uint64_t open = number - 1;
        if (!t.settledCount.compare_exchange_strong(open, number))
            return;
        const bool inTime = std::chrono::steady_clock::now() < t.handedUntil;
        if (inTime) {
            queue.RunHandedCall([&t] {
                try {
                    (*t.handed)();
                } catch (...) {
                    t.handedError = std::current_exception();
                }
            });
        }
        t.handedRan = inTime;
        t.answeredCount.store(number);
        t.Wake();
    }

    static void* ThreadEntry(void* self)
    {
        static_cast<Impl*>(self)->RunBody();
        return nullptr;
    }

    void RunBody()
    {
        tScriptingRun = &run;
        zvcore::threads::SetThreadBlockingHook(this);
        try {
            body();
        } catch (...) {
            error = std::current_exception();
        }
        zvcore::threads::SetThreadBlockingHook(nullptr);
        tScriptingRun = nullptr;
        turn->Set(Turn::kFinished);
    }

    // The main thread's side: parked while the script holds the turn, pumping while it waits.
    void ParkAndPump()
    {
        zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
        std::shared_ptr<Turn> shared = turn;
        std::shared_ptr<void> listening = queue.OnPost([shared] { shared->Changed(); });
        zvcore::threads::SpinPeer& here = zvcore::threads::MainThreadSpinPeer();
        Turn& t = *turn;
        // The handed calls this thread has looked at.
        uint64_t taken = 0;
        for (;;) {
            here.Note();
            // Read before the state and the queue, so a change after either ends the wait below.
            const uint64_t seen = t.changes.load();
            const uint64_t handed = t.handedCount.load();
            const int state = t.state.load();
            if (state == Turn::kFinished)
                return;
            if (handed != taken) {
                taken = handed;
                RunHandedCall(queue, handed);
                continue;
            }
            if (state != Turn::kGivenAway) {
                // Parked while the script runs, for its next call or wait.
                t.Wait(
                    [&] {
                        return t.changes.load(std::memory_order_acquire) != seen ||
                               t.handedCount.load(std::memory_order_acquire) != taken;
                    },
                    t.scriptingThread);
                continue;
            }
            zvcore::threads::Clock::time_point due;
            const bool waiting = queue.NextDueTime(due);
            const zvcore::threads::Clock::time_point now = queue.Now();
            if (waiting && due <= now) {
                // The scripting thread may have taken the turn back meanwhile.
                int found = Turn::kGivenAway;
                if (turn->Move(found, Turn::kMainRunning)) {
                    queue.RunUntilIdle();
                    found = Turn::kMainRunning;
                    turn->Move(found, Turn::kGivenAway);
                }
                continue;
            }
            auto wake = std::chrono::steady_clock::now() + kIdleLook;
            if (waiting && !queue.GetClock()->IsManual() && due - now < kIdleLook)
                wake = std::chrono::steady_clock::now() + (due - now);
            // The scripting thread waits itself (events, pending work): nothing to spin for.
            turn->WaitForChange(seen, turn->scriptingThread, wake, false);
        }
    }
};

ScriptRun::ScriptRun(ScriptRunSettings settings)
    : settings_(std::move(settings)), deadline_(std::chrono::steady_clock::now() + settings_.timeLimit),
      impl_(std::make_unique<Impl>(*this))
{
    impl_->cap = settings_.memoryCap;
    // The classes come up with the first run, before it takes events: their first instances
    // (listeners to the model among them) are made as they were at start-up.
    EnsureScriptingInitialized();
    std::lock_guard<std::mutex> lock(gRunMutex);
    gCurrent = this;
}

ScriptRun::~ScriptRun()
{
    {
        std::lock_guard<std::mutex> lock(gRunMutex);
        if (gCurrent == this)
            gCurrent = nullptr;
    }
    // What is still queued goes now, on the thread that ends the run.
    std::deque<WorkQueue::Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(impl_->work->mutex);
        dropped.swap(impl_->work->queue);
    }
}

ScriptRun* ScriptRun::Current()
{
    std::lock_guard<std::mutex> lock(gRunMutex);
    return gCurrent;
}

void ScriptRun::Execute(const std::function<void()>& body)
{
    const bool ignoreBefore = GetIgnoreDOMExcludeFlag();
    SetIgnoreDOMExcludeFlag(settings_.ignoreExclusion);
    deadline_ = std::chrono::steady_clock::now() + settings_.timeLimit;
    impl_->body = body;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kScriptingThreadStack);
    const int failed = pthread_create(&impl_->scriptingThread, &attributes, &Impl::ThreadEntry, impl_.get());
    pthread_attr_destroy(&attributes);
    if (failed) {
        SetIgnoreDOMExcludeFlag(ignoreBefore);
        throw ScriptException("the scripting thread could not be started");
    }
    impl_->ParkAndPump();
    pthread_join(impl_->scriptingThread, nullptr);
    SetIgnoreDOMExcludeFlag(ignoreBefore);
    if (impl_->error)
        std::rethrow_exception(impl_->error);
}

bool ScriptRun::IsScriptingThread() const { return tScriptingRun == this; }

void ScriptRun::SetApplicationObject(ScriptObjectPtr object)
{
    std::lock_guard<std::mutex> lock(gRunMutex);
    application_ = std::move(object);
}

ScriptObjectPtr ScriptRun::GetApplicationObject() const
{
    std::lock_guard<std::mutex> lock(gRunMutex);
    return application_;
}

bool ScriptRun::Charge(size_t bytes)
{
    const size_t before = impl_->used.fetch_add(bytes, std::memory_order_relaxed);
    if (before + bytes <= impl_->cap.load(std::memory_order_relaxed))
        return true;
    impl_->used.fetch_sub(bytes, std::memory_order_relaxed);
    return false;
}

void ScriptRun::Discharge(size_t bytes) { impl_->used.fetch_sub(bytes, std::memory_order_relaxed); }

size_t ScriptRun::GetUsed() const { return impl_->used.load(std::memory_order_relaxed); }

void ScriptRun::LiftCap(size_t reserve) { impl_->cap.store(settings_.memoryCap + reserve); }

bool ScriptRun::WasMemoryExhausted() const
{
    std::lock_guard<std::mutex> lock(impl_->work->mutex);
    return impl_->work->refused;
}

template <typename Fill>
bool ScriptRun::Append(size_t bytes, Fill&& fill)
{
    WorkQueue& queue = *impl_->work;
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (!Charge(bytes)) {
        queue.refused = true;
        queue.changed.notify_all();
        return false;
    }
    WorkQueue::Entry& entry = queue.queue.emplace_back();
    entry.charged = bytes;
    fill(entry);
    queue.changed.notify_all();
    return true;
}

bool ScriptRun::Queue(QueuedWork work)
{
    // A rough size of what the queue holds for the work (its functions keep captures of their own).
    const size_t bytes = sizeof(QueuedWork) + work.eventClass.size() + work.eventType.size() + 256;
    return Append(bytes, [&work](WorkQueue::Entry& entry) { entry.work = std::move(work); });
}

bool ScriptRun::Queue(events::EventBatch& batch)
{
    if (batch.Size() == 0)
        return true;
    const size_t bytes = sizeof(WorkQueue::Entry) + batch.Bytes();
    return Append(bytes, [&batch](WorkQueue::Entry& entry) {
        entry.batch = std::move(batch.data_);
        batch.textBytes_ = 0;
    });
}

bool ScriptRun::TakeNext(QueuedWork& work)
{
    // What the last work held (a batch of thousands with its texts) goes outside the lock the
    // firing threads take.
    work = QueuedWork();
    WorkQueue& queue = *impl_->work;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.refused)
                throw ScriptException(kScriptException_OutOfMemory);
            if (!queue.queue.empty()) {
                WorkQueue::Entry& front = queue.queue.front();
                if (front.batch) {
                    // The event stays in its batch, which the work holds until it is done with.
                    work.recordEvent = &front.batch->events[front.next];
                    work.recordBatch = front.batch;
                    if (++front.next < front.batch->events.size())
                        return true;
                } else {
                    work = std::move(front.work);
                }
                Discharge(front.charged);
                queue.queue.pop_front();
                return true;
            }
            if (queue.pending == 0)
                return false;
        }
        if (IsPastDeadline())
            throw ScriptException(kScriptException_TimeLimit);
        // Waiting gives the turn to the main thread, which runs what brings the work's end.
        zvcore::threads::BlockingWait wait;
        bool cutShort = false;
        {
            std::unique_lock<std::mutex> lock(queue.mutex);
            auto ready = [&] { return !queue.queue.empty() || queue.pending == 0 || queue.refused; };
            if (wait.Bound() == zvcore::threads::BlockingWait::time_point::max())
                queue.changed.wait_until(lock, GetDeadline(), ready);
            else
                cutShort = !queue.changed.wait_until(lock, wait.Bound(), ready);
        }
        wait.End(cutShort);
    }
}

threads::PendingWorkToken ScriptRun::BeginPendingWork()
{
    std::shared_ptr<WorkQueue> queue = impl_->work;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        ++queue->pending;
    }
    return threads::PendingWorkToken(static_cast<void*>(nullptr), [queue](void*) {
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (queue->pending > 0)
            --queue->pending;
        queue->changed.notify_all();
    });
}

size_t ScriptRun::GetPendingWorkCount() const
{
    std::lock_guard<std::mutex> lock(impl_->work->mutex);
    return impl_->work->pending;
}

ScriptObjectPtr GetRunApplicationObject()
{
    std::lock_guard<std::mutex> lock(gRunMutex);
    return gCurrent ? gCurrent->application_ : nullptr;
}

namespace threads {

bool IsCurrentThreadExecutorScriptingThread()
{
    std::lock_guard<std::mutex> lock(gRunMutex);
    return gCurrent && gCurrent->IsScriptingThread();
}

bool CallFunctionOnScriptingThread(const boost::function<void()>& function, int)
{
    if (function.empty())
        return false;
    QueuedWork work;
    work.function = function;
    std::lock_guard<std::mutex> lock(gRunMutex);
    return gCurrent && gCurrent->Queue(std::move(work));
}

PendingWorkToken BeginPendingWork()
{
    std::lock_guard<std::mutex> lock(gRunMutex);
    return gCurrent ? gCurrent->BeginPendingWork() : PendingWorkToken();
}

} // namespace threads

namespace events {

bool QueueEvent(const ScriptObjectPtr& target, const char* eventClass, const std::string& eventType,
                EventInitializer initializer)
{
    if (!target || !eventClass)
        return false;
    QueuedWork work;
    work.eventClass = eventClass;
    work.eventType = eventType;
    work.initializer = std::move(initializer);
    work.target = target;
    std::lock_guard<std::mutex> lock(gRunMutex);
    return gCurrent && gCurrent->Queue(std::move(work));
}

bool QueueEvent(const char* eventClass, const std::string& eventType, EventInitializer initializer,
                TargetGetter targetGetter)
{
    if (!eventClass || targetGetter.empty())
        return false;
    QueuedWork work;
    work.eventClass = eventClass;
    work.eventType = eventType;
    work.initializer = std::move(initializer);
    work.targetGetter = std::move(targetGetter);
    std::lock_guard<std::mutex> lock(gRunMutex);
    return gCurrent && gCurrent->Queue(std::move(work));
}

bool EventBatch::Queue()
{
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(gRunMutex);
        queued = gCurrent && gCurrent->Queue(*this);
    }
    // What no run took goes outside the locks.
    data_.reset();
    textBytes_ = 0;
    return queued;
}

} // namespace events

ScriptObjectPtr QueuedWork::FindTarget() const
{
    if (recordEvent)
        return recordEvent->kind->target(recordEvent->Record());
    return target ? target : (targetGetter ? targetGetter() : nullptr);
}

void QueuedWork::Fill(const boost::intrusive_ptr<ScriptEventObject>& event) const
{
    if (recordEvent)
        recordEvent->kind->fill(recordEvent->Record(), event);
    else if (initializer)
        initializer(event);
}

} // namespace zvscripting
