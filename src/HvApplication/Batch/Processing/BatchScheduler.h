#pragma once
// The bookkeeping a batch manager (processing or loudness matching) keeps for one pass over its
// documents: how many documents may run a manager operation at once (the back end's thread count,
// read when the scheduler is made), which run now, which are held back behind a placeholder job
// queued on their asset (released oldest first), which are waited for until their other work
// ends, and when the pass is over. The manager keeps its records and statuses and decides each
// step; the scheduler only counts, holds, waits and tells the end. Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <set>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

namespace hbe {
class AsyncOperation;
}

namespace app {

class WaveDocument;

class BatchScheduler {
public:
    using WaveDocumentPtr = boost::intrusive_ptr<WaveDocument>;
    using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;
    using StepHandler = boost::function<void(OperationPtr)>;
    using WaitHandler = boost::function<void(bool)>;

    /// The managers' step handlers come after the document's and the asset's own handling of a
    /// job's end; the waits for an idle document after the managers' steps.
    static constexpr int kStepGroup = 70;
    static constexpr int kWaitGroup = 71;

    BatchScheduler();

    // The parallel limit.
    uint32_t GetMaxParallelOperations() const { return maxParallelOperations; }
    /// At least 1.
    void SetMaxParallelOperations(uint32_t limit);
    bool IsBelowLimit() const { return documentsInProgress.size() < maxParallelOperations; }

    // The pass.
    /// Marks the pass running from now on; true when one was running already.
    bool BeginPass();
    /// Marks the pass stopped at once and cancels every held placeholder not started yet, oldest
    /// first. Reports no end.
    void CancelPass();
    bool IsBusy() const { return busy; }
    /// True once, when a running pass has nothing running and nothing waited for: the pass is then
    /// marked stopped and `seconds` gets its length (0 with `force`).
    bool CheckForDone(bool force, double& seconds);

    // Running documents.
    /// Connects `handler` to the end of `operation` in the step group; when connected the document
    /// counts as running until its handler is called (it stops counting first thing). False, and
    /// nothing counted, when the operation refuses the connection.
    bool FollowOperation(const OperationPtr& operation, const WaveDocumentPtr& document, const StepHandler& handler);
    bool IsInProgress(const WaveDocumentPtr& document) const { return documentsInProgress.count(document) != 0; }
    /// Counts the document as running (work of its own that no operation of the manager stands
    /// for) until StopCounting.
    void CountAsRunning(const WaveDocumentPtr& document) { documentsInProgress.insert(document); }
    void StopCounting(const WaveDocumentPtr& document) { documentsInProgress.erase(document); }
    size_t GetInProgressCount() const { return documentsInProgress.size(); }

    // Holding.
    /// When the limit is reached and the document has a waveform asset: queues an empty
    /// placeholder as the asset's next job (the document is busy from now on; nothing starts the
    /// placeholder but the scheduler), remembers it and returns true. The caller then waits for the
    /// document. False, doing nothing, otherwise.
    bool HoldIfNeeded(const WaveDocumentPtr& document);
    /// Starts held placeholders, oldest first, while fewer documents run than the limit allows.
    /// Each ends at once, which ends its document's wait.
    void ReleaseHeld();
    /// ReleaseHeld when the document is idle or only shows an alert: the tail of every step.
    void ReleaseHeldIfIdle(const WaveDocumentPtr& document);
    /// Starts (or, with `cancel`, cancels) a placeholder that has not started; nothing otherwise.
    static void ContinueHeldOperation(const OperationPtr& operation, bool cancel);
    size_t GetHeldCount() const { return heldOperations.size(); }

    // Waiting.
    /// Registers a wait for the end of the document's current work, unless one is registered:
    /// `handler` is called once, later, with whether the last awaited job completed, after the
    /// document has stopped counting as waited for. False when nothing can be waited on.
    bool WaitForIdle(const WaveDocumentPtr& document, const WaitHandler& handler);
    bool IsWaitingForIdle(const WaveDocumentPtr& document) const { return documentsWaitingForIdle.count(document) != 0; }
    /// Stops counting the document as waited for; its wait still ends later through its handler.
    void StopWaiting(const WaveDocumentPtr& document) { documentsWaitingForIdle.erase(document); }

private:
    std::set<WaveDocumentPtr> documentsInProgress;
    uint32_t maxParallelOperations = 1;
    std::deque<OperationPtr> heldOperations;
    /// Each registered wait by a number of its own, so the end of a wait dropped earlier leaves a
    /// newer one of the same document counted.
    std::map<WaveDocumentPtr, uint64_t> documentsWaitingForIdle;
    uint64_t nextWait = 1;
    uint64_t busyStartTime = 0;
    bool busy = false;
};

} // namespace app
