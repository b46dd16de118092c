/*
 * Runs one unit of work, on a worker or on the calling thread, and delivers its started and
 * finished signals, on the main thread when a worker runs it. An operation is claimed by a phase
 * change under its mutex: Execute moves it to Running and then to Finished, while a cancel moves
 * an idle or queued one straight to Finished. Results are written before the phase says Finished,
 * and the finished signal follows. Threads that wait share one process-wide monitor, so a change
 * they wait for must be followed by NotifyWaiters. A separate count tracks operations that have
 * ended but are not yet delivered.
 */
#include "hbe/AsyncOperation.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <boost/signals2/signal.hpp>

#include "AudioFileRegion.h"
#include "OperationAccess.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace hbe {

namespace detail {

namespace {

// One mutex and condition for all operations. It protects no data itself: the state that waiters
// test lives in each operation's atomics.
struct Monitor {
    std::mutex mutex;
    std::condition_variable changed;
};

// Never destroyed: workers may still wait on it while the process shuts down.
Monitor& TheMonitor()
{
    static Monitor* monitor = new Monitor;
    return *monitor;
}

} // namespace

void NotifyWaiters()
{
    // Passing through the mutex closes a gap: a waiter that has just found its condition false
    // still holds it until it sleeps. Without this step the notification could fall between the
    // test and the sleep and be lost. Call it after the state has changed.
    Monitor& m = TheMonitor();
    { std::lock_guard<std::mutex> lock(m.mutex); }
    m.changed.notify_all();
}

// The condition runs with the monitor's mutex held, so it must be brief and must not call
// NotifyWaiters or WaitUntil, which would lock the same mutex again. It is tested once before the
// first sleep, so a condition that already holds returns at once.
void WaitUntil(const std::function<bool()>& condition)
{
    Monitor& m = TheMonitor();
    std::unique_lock<std::mutex> lock(m.mutex);
    m.changed.wait(lock, condition);
}

namespace {

std::atomic<size_t> gUndelivered{0};

} // namespace

UndeliveredMark CountUndelivered()
{
    // The mark points at no object; its deleter is what counts, taking the operation off the count
    // when the mark is let go. An operation stays counted for as long as its mark is held.
    gUndelivered.fetch_add(1);
    return UndeliveredMark(nullptr, [](void*) { gUndelivered.fetch_sub(1); });
}

size_t UndeliveredCount() { return gUndelivered.load(); }

} // namespace detail

namespace {

enum class Phase { Idle, Queued, Running, Finished };

using Signal = boost::signals2::signal<void(AsyncOperation::Ptr)>;

// At least 1, because 0 in startTicks and endTicks stands for "not yet".
uint64_t Now()
{
    return std::max<uint64_t>(1, zvcore::utility::HighPrecisionTime::GetTickCount());
}

double Seconds(uint64_t from, uint64_t to)
{
    return zvcore::utility::HighPrecisionTime::ConvertTimeStampToSeconds(static_cast<int64_t>(to - from));
}

void ReportSlotFailure(const std::string& what)
{
    zvcore::debug::BreakAfterAssertDialog(nullptr, "operation signal slot", "a slot threw: " + what, __FILE__,
                                          __LINE__, __func__);
}

} // namespace

// Phases go Idle, Queued, Running, Finished; queueing may be skipped or undone, but nothing leaves
// Finished. The atomics let getters and waiters read without the mutex, while phase changes are
// made under it so that testing and changing a phase is one step.
struct AsyncOperation::Impl {
    mutable std::mutex mutex; // texts, error, hash, phase changes, connecting
    zvcore::UTF16String progressDescription;
    zvcore::UTF16String generalDescription;
    zvcore::UTF16String completionText;
    AsyncOperationError error;
    zvcore::utility::Guid hash;

    std::atomic<Phase> phase{Phase::Idle};
    std::atomic<int> status{kAsyncOperationStatus_NotStarted};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> cancelableFromUI{true};
    std::atomic<uint64_t> startTicks{0};
    std::atomic<uint64_t> endTicks{0};
    std::atomic<uint64_t> runningThread{0};

    // Delivery: "delivering" is set (under the mutex) when a delivery begins, so no slot can be
    // connected to a signal whose delivery has begun; "delivered" once the slots have run.
    bool startedDelivering = false;
    bool finishedDelivering = false;
    std::atomic<bool> startedDelivered{false};
    std::atomic<bool> finishedDelivered{false};
    Signal started;
    Signal startedNotices; // heard with the started signal, not waited for
    Signal finished;

    // Called with the mutex held. An empty slot, or a signal whose delivery has begun, gives an
    // unconnected connection, which tells the caller that the slot will not be called.
    boost::signals2::connection Connect(Signal& signal, bool delivering, const Slot& slot, int group)
    {
        if (!slot || delivering)
            return {};
        // Each slot is shielded so that one that throws does not keep the later ones from running.
        return signal.connect(group, [slot](AsyncOperation::Ptr op) {
            try {
                slot(op);
            } catch (const std::exception& e) {
                ReportSlotFailure(e.what());
            } catch (...) {
                ReportSlotFailure("unknown exception");
            }
        });
    }

    void Fail(const AsyncOperationError& failure)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The failure supplies the code and text, with -1 when it carries no error code of its
        // own. Warnings added during the run are kept and come first, followed by those of the
        // failure.
        AsyncOperationError merged(failure.HasError() ? failure.GetErrorCode() : -1, failure.GetErrorText());
        for (size_t i = 0; i < error.GetWarningCount(); ++i)
            merged.AddWarning(error.GetWarningText(i));
        for (size_t i = 0; i < failure.GetWarningCount(); ++i)
            merged.AddWarning(failure.GetWarningText(i));
        error = merged;
    }
};

AsyncOperation::AsyncOperation(const zvcore::UTF16String& progressDescription,
                               const zvcore::UTF16String& generalDescription)
    : impl_(std::make_unique<Impl>())
{
    impl_->progressDescription = progressDescription;
    impl_->generalDescription = generalDescription;
}

AsyncOperation::~AsyncOperation() = default;

zvcore::UTF16String AsyncOperation::GetProgressDescription() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->progressDescription;
}

void AsyncOperation::SetProgressDescription(const zvcore::UTF16String& text)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->progressDescription = text;
}

zvcore::UTF16String AsyncOperation::GetGeneralDescription() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->generalDescription;
}

bool AsyncOperation::GetCompletionText(zvcore::UTF16String& text) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Without a completion text the caller's string is left untouched.
    if (impl_->completionText.empty())
        return false;
    text = impl_->completionText;
    return true;
}

int AsyncOperation::GetOperationStatus() const { return impl_->status; }

AsyncOperationError AsyncOperation::GetOperationError() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->error;
}

float AsyncOperation::GetProgress() const { return impl_->progress; }

double AsyncOperation::GetStartTime() const
{
    const uint64_t start = impl_->startTicks;
    return start == 0 ? 0.0 : zvcore::utility::HighPrecisionTime::ConvertTimeStampToSeconds(static_cast<int64_t>(start));
}

double AsyncOperation::GetDurationOfOperationInSeconds() const
{
    const uint64_t start = impl_->startTicks;
    if (start == 0)
        return 0.0;
    // A running operation is timed up to now, an ended one up to its end. One cancelled before it
    // ran has no start and reads 0.
    const uint64_t end = impl_->endTicks;
    return Seconds(start, end != 0 ? end : Now());
}

double AsyncOperation::GetTimeLeftInOperationInSeconds() const
{
    const Phase phase = impl_->phase;
    if (phase == Phase::Finished)
        return 0.0;
    const float progress = GetProgress();
    // -1 means that no estimate is possible: the operation is not running yet or has reported no
    // progress.
    if (phase != Phase::Running || progress <= 0.0f)
        return -1.0;
    if (progress >= 100.0f)
        return 0.0;
    // Assumes a steady pace: 20 seconds spent at 40 percent leaves 20 * 60 / 40 = 30 seconds.
    return GetDurationOfOperationInSeconds() * (100.0 - progress) / progress;
}

void AsyncOperation::Cancel() { RequestCancel(); }

void AsyncOperation::EmergencyAbort()
{
    // The cancel must come before the wait. A worker may be waiting for started slots that run on
    // the main thread; if the main thread waited here first, neither would move. The cancel
    // request releases that worker.
    RequestCancel();
    WaitUntilNotRunning();
    // On the main thread the finished slots run before this returns. The delivery already posted
    // for later then finds the signal taken and does nothing.
    detail::OperationAccess::DeliverFinishedNowIfEnded(*this);
}

// True when this call itself ended the operation, which happens if it was idle or queued. A
// running one is merely flagged and ends when its work notices; a finished one is left alone.
bool AsyncOperation::RequestCancel()
{
    // Asked from the destructor of a kind that cancels when destroyed, the operation is neither
    // queued nor running (both hold references) and cannot be delivered later: it only ends.
    const bool destroying = IsBeingDestroyed();
    const Ptr self(destroying ? nullptr : this); // leaving the queue may drop the queue's reference
    // Marked before the operation can be seen as ended, so the back end never looks idle before
    // the delivery is queued; dropped again when the operation does not end here.
    detail::UndeliveredMark mark = destroying ? nullptr : detail::CountUndelivered();
    Impl& d = *impl_;
    // Set before the phase is looked at, so if Execute claims the operation first, it still finds
    // the request before or during its work.
    d.cancelRequested = true;
    bool endNow = false;
    bool wasQueued = false;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        const Phase phase = d.phase;
        if (phase == Phase::Idle || phase == Phase::Queued) {
            wasQueued = phase == Phase::Queued;
            d.phase = Phase::Finished;
            d.status = kAsyncOperationStatus_Cancelled;
            endNow = true;
        }
    }
    // Needed even when the operation did not end here: Execute may be waiting for started slots
    // and gives up on a cancel request.
    detail::NotifyWaiters();
    if (endNow && !destroying) {
        // Completion still follows, later, on the main thread.
        if (wasQueued)
            detail::RemoveFromQueue(*this);
        detail::OperationAccess::PostFinishedDelivery(self, std::move(mark));
    }
    return endNow;
}

void AsyncOperation::WaitUntilNotRunning() const
{
    // Waits for the end of the work, not for the finished slots; idle and queued operations return
    // at once.
    const Impl& d = *impl_;
    if (d.runningThread == zvcore::threads::GetCurrentThreadID())
        return; // asked from inside the work itself
    detail::WaitUntil([&d] { return d.phase != Phase::Running; });
}

bool AsyncOperation::ConnectToProcessingStartedSignal(const Slot& slot, int group)
{
    return ConnectProcessingStarted(slot, group).connected();
}

bool AsyncOperation::ConnectToProcessingFinishedSignal(const Slot& slot, int group)
{
    return ConnectProcessingFinished(slot, group).connected();
}

boost::signals2::connection AsyncOperation::ConnectProcessingStarted(const Slot& slot, int group)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A started signal is never delivered once the operation has ended.
    const bool over = impl_->startedDelivering || impl_->finishedDelivering || impl_->phase == Phase::Finished;
    return impl_->Connect(impl_->started, over, slot, group);
}

boost::signals2::connection AsyncOperation::ConnectProcessingStartedNotice(const Slot& slot, int group)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const bool over = impl_->startedDelivering || impl_->finishedDelivering || impl_->phase == Phase::Finished;
    return impl_->Connect(impl_->startedNotices, over, slot, group);
}

boost::signals2::connection AsyncOperation::ConnectProcessingFinished(const Slot& slot, int group)
{
    // An operation that has ended still accepts finished slots until their delivery begins. After
    // that the connection is empty and the caller must treat the operation as done.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->Connect(impl_->finished, impl_->finishedDelivering, slot, group);
}

bool AsyncOperation::ProcessStart(bool onCallingThread)
{
    if (!onCallingThread)
        return AsyncQueueManager::Queue(Ptr(this), AsyncQueueManager::kQueue_Normal);
    // True means that the operation was run, not that it succeeded; the outcome is in the status
    // and the error.
    return detail::OperationAccess::Execute(Ptr(this), {});
}

void AsyncOperation::SetHash(const zvcore::utility::Guid& hash)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->hash = hash;
}

zvcore::utility::Guid AsyncOperation::GetHash() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->hash;
}

bool AsyncOperation::GetIsCancelableFromUI() const { return impl_->cancelableFromUI; }
void AsyncOperation::SetIsCancelableFromUI(bool cancelable) { impl_->cancelableFromUI = cancelable; }
bool AsyncOperation::IsCancelRequested() const { return impl_->cancelRequested; }

// Stored as given, without clamping; the time estimate treats 0 or less as unknown and 100 or more
// as nothing left.
void AsyncOperation::SetProgress(float percent) { impl_->progress = percent; }

void AsyncOperation::AddWarning(const zvcore::UTF16String& text)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->error.AddWarning(text);
}

void AsyncOperation::SetCompletionText(const zvcore::UTF16String& text)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->completionText = text;
}

namespace detail {

void OperationAccess::Deliver(const AsyncOperationPtr& op, bool finishedSignal)
{
    AsyncOperation::Impl& d = *op->impl_;
    {
        // Whoever sets the flag first delivers, so each signal goes out at most once even if a
        // posted and a direct delivery both arrive. The lock is released before the slots run,
        // since a slot may call getters that take the same mutex.
        std::lock_guard<std::mutex> lock(d.mutex);
        bool& delivering = finishedSignal ? d.finishedDelivering : d.startedDelivering;
        if (delivering)
            return;
        delivering = true;
    }
    if (finishedSignal) {
        d.finished(op);
        // Whatever the slots hold goes now, on the main thread.
        d.started.disconnect_all_slots();
        d.startedNotices.disconnect_all_slots();
        d.finished.disconnect_all_slots();
        // Set after the slots have run and been released, so a thread waiting for the delivery
        // continues once their effects are in place.
        d.finishedDelivered = true;
    } else {
        d.started(op);
        d.startedNotices(op);
        d.startedDelivered = true;
    }
    NotifyWaiters();
}

bool OperationAccess::MarkQueued(AsyncOperation& op)
{
    AsyncOperation::Impl& d = *op.impl_;
    std::lock_guard<std::mutex> lock(d.mutex);
    // Refuses an operation that is already queued, running or finished, so it cannot be queued
    // twice or run again.
    if (d.phase != Phase::Idle)
        return false;
    d.phase = Phase::Queued;
    return true;
}

void OperationAccess::UnmarkQueued(AsyncOperation& op)
{
    AsyncOperation::Impl& d = *op.impl_;
    std::lock_guard<std::mutex> lock(d.mutex);
    // Only a queued operation goes back to idle; one that was cancelled or started in the meantime
    // keeps its phase.
    if (d.phase == Phase::Queued)
        d.phase = Phase::Idle;
}

bool OperationAccess::IsQueued(const AsyncOperation& op) { return op.impl_->phase == Phase::Queued; }

bool OperationAccess::HasEnded(const AsyncOperation& op) { return op.impl_->phase == Phase::Finished; }

void OperationAccess::PostFinishedDelivery(AsyncOperationPtr op, UndeliveredMark mark)
{
    // The posted task owns both the operation and the mark, so the operation stays alive and
    // counted as undelivered until its slots have run.
    zvcore::threads::MainThreadQueue::Get().Post(
        [op = std::move(op), mark = std::move(mark)] { Deliver(op, true); });
}

void OperationAccess::DeliverFinishedNowIfEnded(AsyncOperation& op)
{
    if (!zvcore::threads::CurrentThreadIsRegisteredMainThread() || op.IsBeingDestroyed() ||
        op.impl_->phase != Phase::Finished)
        return;
    Deliver(AsyncOperationPtr(&op), true);
}

void OperationAccess::WaitForFinishedDelivery(const AsyncOperation& op, const std::function<bool()>& giveUp)
{
    // The delivery runs on the main thread, so waiting for it there would block it for good.
    if (zvcore::threads::CurrentThreadIsRegisteredMainThread())
        return;
    const AsyncOperation::Impl& d = *op.impl_;
    WaitUntil([&] { return d.finishedDelivered || (giveUp && giveUp()); });
}

// Runs the operation from claim to delivery on the calling thread. False means that it was already
// running or finished and nothing was done; a failed or cancelled run still returns true.
bool OperationAccess::Execute(AsyncOperationPtr op, const ExecuteOptions& options)
{
    AsyncOperation::Impl& d = *op->impl_;
    bool wasQueued = false;
    {
        // Test and claim happen under one lock, so of two threads starting the same operation one
        // wins, and a cancel arriving at that moment either ends it first or finds it running.
        std::lock_guard<std::mutex> lock(d.mutex);
        const Phase phase = d.phase;
        if (phase != Phase::Idle && phase != Phase::Queued)
            return false;
        wasQueued = phase == Phase::Queued;
        d.runningThread = zvcore::threads::GetCurrentThreadID();
        d.startTicks = Now();
        d.status = kAsyncOperationStatus_Running;
        d.phase = Phase::Running;
    }
    if (wasQueued)
        RemoveFromQueue(*op); // started by its owner before a worker took it

    auto gaveUp = [&] { return options.giveUp && options.giveUp(); };
    const bool onMain = zvcore::threads::CurrentThreadIsRegisteredMainThread();
    auto& queue = zvcore::threads::MainThreadQueue::Get();
    bool startedSlotsRan = true;
    if (onMain) {
        Deliver(op, false);
    } else {
        // Started slots run before the work reads its input, so wait for them when there are any.
        const bool wait = !d.started.empty();
        queue.Post([op] { Deliver(op, false); });
        if (wait) {
            // Also ends on a cancel or when the caller gives up, so a main thread that no longer
            // serves its queue cannot hold the worker.
            WaitUntil([&] { return d.startedDelivered || d.cancelRequested || gaveUp(); });
            startedSlotsRan = d.startedDelivered;
        }
    }

    // Stays Cancelled when the work is not entered at all, whether for a cancel request or because
    // the started slots did not run in time.
    int result = kAsyncOperationStatus_Cancelled;
    if (!d.cancelRequested && startedSlotsRan) {
        try {
            // The operation's passes read as one reader (its own re-reads do not count as use).
            CacheReader::Scope reader(CacheReader::NewId());
            op->Process();
            // A cancel request wins even if the work ran to its end, so work may stop early by
            // simply returning and is still recorded as cancelled.
            result = d.cancelRequested ? kAsyncOperationStatus_Cancelled : kAsyncOperationStatus_Completed;
        } catch (const AsyncOperationException& e) {
            // An operation's own exception keeps its code and text; other exceptions are recorded
            // under code -1. None of them leaves this function, so a failing operation does not
            // bring down its thread.
            d.Fail(e.GetError());
            result = kAsyncOperationStatus_Failed;
        } catch (const std::exception& e) {
            d.Fail(AsyncOperationError(-1, zvcore::UTF8to16(e.what())));
            result = kAsyncOperationStatus_Failed;
        } catch (...) {
            d.Fail(AsyncOperationError(-1, u"Unknown error"));
            result = kAsyncOperationStatus_Failed;
        }
    }
    // Counted as undelivered before anyone can see it ended, so the back end never looks idle
    // between the end of the run and its delivery.
    UndeliveredMark mark = onMain ? nullptr : CountUndelivered();
    {
        // The phase is written last: whoever sees Finished also finds the final status and end
        // time.
        std::lock_guard<std::mutex> lock(d.mutex);
        d.endTicks = Now();
        d.status = result;
        d.runningThread = 0;
        d.phase = Phase::Finished;
    }
    NotifyWaiters();
    // Runs once the operation counts as ended but before this function delivers or posts its
    // finished signal.
    if (options.onEnded)
        options.onEnded();

    if (onMain) {
        // Already on the main thread, so the finished slots have run when Execute returns and no
        // undelivered mark is needed.
        Deliver(op, true);
    } else if (!options.waitForFinished) {
        // The delivery takes this thread's reference along, so the last one goes on the main thread.
        PostFinishedDelivery(std::move(op), std::move(mark));
    } else {
        // Posts a copy of the reference, because the wait below still reads the operation's state
        // and must keep it alive.
        PostFinishedDelivery(op, std::move(mark));
        WaitUntil([&] { return d.finishedDelivered || gaveUp(); });
    }
    return true;
}

} // namespace detail

} // namespace hbe
