#pragma once
// Long work of the back end, run in the background and reported on the main thread.

#include <memory>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "hbe/AsyncOperationError.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

namespace detail {
struct OperationAccess;
}

/// Values of `AsyncOperation::GetOperationStatus`. Any value other than completed is not a success.
enum AsyncOperationStatus : int {
    kAsyncOperationStatus_NotStarted = 0, ///< also while it waits in a queue
    kAsyncOperationStatus_Running = 1,
    kAsyncOperationStatus_Completed = 2,
    kAsyncOperationStatus_Cancelled = 3, ///< partial output may have been kept
    kAsyncOperationStatus_Failed = 4,    ///< see GetOperationError
};

/// One piece of long work. Kinds implement `Process`, which runs once, on a worker thread of the
/// queue manager (`AsyncQueueManager::Queue`) or on the caller's thread (`ProcessStart(true)`), and
/// checks `IsCancelRequested()` between blocks of work so that cancelling is prompt. `Process`
/// ends with an error by throwing `AsyncOperationException` (any other exception counts as an
/// error too, with code -1).
///
/// Signals: the started signal fires when the operation begins running, before `Process` reads
/// its input (when it has slots, the worker waits for their delivery); the finished signal fires
/// exactly once when the operation has ended, completed, failed or cancelled (also when it was
/// cancelled before it started). Both are delivered on the main thread, in ascending group order
/// and in connection order within a group: directly when the operation runs on the main thread,
/// through the main-thread queue otherwise. A slot that throws is reported and the delivery goes
/// on. After the finished delivery every slot is disconnected, so what the slots hold is released
/// on the main thread. A slot bound to an object that may go first is connected with the forms
/// that return a connection, which the object keeps (scoped) and which disconnects when it goes.
///
/// Lifetime: the queue, a running worker and a pending delivery each hold a reference, so dropping
/// the caller's references never ends an operation early. A kind may cancel in its destructor:
/// the operation then ends without a delivery (nobody can be told about an object that is gone),
/// and its slots go with it.
///
/// Thread safety: every member may be called from any thread.
class AsyncOperation : public zvcore::utility::RefCountedObject {
public:
    using Ptr = boost::intrusive_ptr<AsyncOperation>;
    using Slot = boost::function<void(boost::intrusive_ptr<AsyncOperation>)>;

    AsyncOperation(const zvcore::UTF16String& progressDescription,
                   const zvcore::UTF16String& generalDescription);
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    ~AsyncOperation() override;

    /// The busy text, such as "Applying Effect...".
    virtual zvcore::UTF16String GetProgressDescription() const;
    virtual void SetProgressDescription(const zvcore::UTF16String& text);
    /// What the operation does, such as "Apply Effect".
    virtual zvcore::UTF16String GetGeneralDescription() const;
    /// True, with the text, when the operation left a text for the user after it ended.
    virtual bool GetCompletionText(zvcore::UTF16String& text) const;
    /// One of AsyncOperationStatus.
    virtual int GetOperationStatus() const;
    /// The error of a failed operation and the warnings of any.
    virtual AsyncOperationError GetOperationError() const;
    /// Percent done, as the operation reports it.
    virtual float GetProgress() const;
    /// When it began running, in seconds on the performance counter; 0 before.
    virtual double GetStartTime() const;
    /// Seconds from the start to the end (to now while running); 0 before it started.
    virtual double GetDurationOfOperationInSeconds() const;
    /// Estimated from the progress so far; 0 once ended, -1 while unknown.
    virtual double GetTimeLeftInOperationInSeconds() const;
    /// Asks for an early end. An operation that has not started ends at once as cancelled; a
    /// running one ends when `Process` next looks. The finished signal follows in every case
    /// (see Lifetime for a cancel from a destructor).
    virtual void Cancel();
    /// Cancels and, when the operation is running on another thread, waits until `Process` has
    /// returned, so the caller may release what the operation works on. Called on the main thread,
    /// it also delivers the finished signal before it returns, so an owner that aborts and then
    /// goes away has heard the end while it was still there.
    virtual void EmergencyAbort();

    /// False (nothing connected) for an empty slot or once the signal's delivery has begun.
    bool ConnectToProcessingStartedSignal(const Slot& slot, int group);
    bool ConnectToProcessingFinishedSignal(const Slot& slot, int group);
    /// The same, returning the connection so the caller can disconnect (a disconnected one when
    /// nothing was connected).
    boost::signals2::connection ConnectProcessingStarted(const Slot& slot, int group);
    boost::signals2::connection ConnectProcessingFinished(const Slot& slot, int group);
    /// A started slot that only hears of the start: it runs with the started signal's delivery
    /// (after its slots), but the work does not wait for it, so it may run while the work reads
    /// its input. Saves the worker a main-thread round trip when nothing else is connected.
    boost::signals2::connection ConnectProcessingStartedNotice(const Slot& slot, int group);

    /// Starts an operation that is not running yet. With `onCallingThread` it runs to its end on
    /// the calling thread before this returns; otherwise it is queued as a normal job (queue 0).
    /// False when it has already started, ended, or (for queueing) is queued already.
    bool ProcessStart(bool onCallingThread);

    /// An identity stamp: queued jobs with equal stamps can be cancelled together.
    void SetHash(const zvcore::utility::Guid& hash);
    zvcore::utility::Guid GetHash() const;

    /// Whether the user may cancel it (true unless set otherwise).
    bool GetIsCancelableFromUI() const;
    void SetIsCancelableFromUI(bool cancelable);

    bool IsCancelRequested() const;

protected:
    /// The work. Runs once.
    virtual void Process() = 0;

    void SetProgress(float percent);
    void AddWarning(const zvcore::UTF16String& text);
    void SetCompletionText(const zvcore::UTF16String& text);

    /// The two halves of cancelling, for kinds that cancel more than themselves: mark the request
    /// (and end the operation if it has not started: then the answer is true), and wait until it
    /// no longer runs on another thread.
    bool RequestCancel();
    void WaitUntilNotRunning() const;

private:
    friend struct detail::OperationAccess;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

using AsyncOperationPtr = boost::intrusive_ptr<AsyncOperation>;

} // namespace hbe
