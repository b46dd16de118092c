#include "hbe/MultiAsyncOperation.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "OperationAccess.h"
#include "hbe/AsyncOperationException.h"
#include "render/ComputePool.h"
#include "zvaudiodsp/ParallelFor.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

struct MultiAsyncOperation::Data {
    mutable std::mutex mutex;
    std::vector<AsyncOperationPtr> operations;
    std::vector<float> weights; // empty: every child counts alike
    double completedWeight = 0; // of the children that completed
    size_t currentPlace = 0;
    size_t nextPlace = 0;      // places before it have been passed and can no longer change
    AsyncOperationPtr current; // the child that runs (the latest started, with several at once)
    std::vector<AsyncOperationPtr> running; // with several at once: every child that runs
    std::atomic<bool> ownDescription{false};
    std::atomic<bool> independentChildren{false};
    std::atomic<size_t> concurrency{1};
    std::atomic<bool> concurrent{false}; // runs several children at once
    std::atomic<size_t> completed{0};

    // The running child, whose descriptions stand for the group's unless it keeps its own. Asked
    // outside the lock, since the child takes its own.
    AsyncOperationPtr DescribingChild() const
    {
        if (ownDescription)
            return nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        return current;
    }

    static constexpr size_t kFromNextPlace = SIZE_MAX;

    // Every child the group will not run still hears that it ended.
    void CancelFrom(size_t place)
    {
        std::vector<AsyncOperationPtr> rest;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (place == kFromNextPlace)
                place = nextPlace;
            for (size_t i = place; i < operations.size(); ++i)
                if (operations[i])
                    rest.push_back(operations[i]);
            nextPlace = operations.size();
            current = nullptr;
        }
        for (const auto& op : rest)
            op->Cancel();
    }
};

MultiAsyncOperation::MultiAsyncOperation(const zvcore::UTF16String& progressDescription,
                                         const zvcore::UTF16String& generalDescription,
                                         const std::vector<AsyncOperationPtr>& operations)
    : AsyncOperation(progressDescription, generalDescription), data_(std::make_unique<Data>())
{
    data_->operations = operations;
}

MultiAsyncOperation::MultiAsyncOperation(const zvcore::UTF16String& progressDescription,
                                         const zvcore::UTF16String& generalDescription,
                                         const std::vector<std::pair<AsyncOperationPtr, float>>& weightedOperations)
    : AsyncOperation(progressDescription, generalDescription), data_(std::make_unique<Data>())
{
    for (const auto& [operation, weight] : weightedOperations) {
        data_->operations.push_back(operation);
        data_->weights.push_back(std::max(weight, 0.0f));
    }
}

MultiAsyncOperation::~MultiAsyncOperation() = default;

float MultiAsyncOperation::GetWeight(size_t index) const
{
    std::lock_guard<std::mutex> lock(data_->mutex);
    if (index >= data_->operations.size())
        return 0.0f;
    return data_->weights.empty() ? 1.0f : data_->weights[index];
}

zvcore::UTF16String MultiAsyncOperation::GetProgressDescription() const
{
    if (AsyncOperationPtr child = data_->DescribingChild())
        return child->GetProgressDescription();
    return AsyncOperation::GetProgressDescription();
}

zvcore::UTF16String MultiAsyncOperation::GetGeneralDescription() const
{
    if (AsyncOperationPtr child = data_->DescribingChild())
        return child->GetGeneralDescription();
    return AsyncOperation::GetGeneralDescription();
}

float MultiAsyncOperation::GetProgress() const
{
    size_t count = 0;
    AsyncOperationPtr child;
    bool weighted = false;
    double total = 0, done = 0, runningWeight = 0;
    {
        std::lock_guard<std::mutex> lock(data_->mutex);
        count = static_cast<size_t>(std::count_if(data_->operations.begin(), data_->operations.end(),
                                                  [](const AsyncOperationPtr& op) { return op != nullptr; }));
        child = data_->current;
        weighted = !data_->weights.empty();
        if (weighted) {
            for (size_t i = 0; i < data_->operations.size(); ++i)
                if (data_->operations[i])
                    total += data_->weights[i];
            done = data_->completedWeight;
            if (child && data_->currentPlace < data_->weights.size())
                runningWeight = data_->weights[data_->currentPlace];
        }
    }
    if (GetOperationStatus() == kAsyncOperationStatus_Completed)
        return 100.0f;
    if (weighted) {
        if (total <= 0)
            return AsyncOperation::GetProgress();
        const double running = child ? std::clamp(child->GetProgress(), 0.0f, 100.0f) : 0.0;
        return static_cast<float>(std::clamp((done * 100.0 + runningWeight * running) / total, 0.0, 100.0));
    }
    if (count == 0)
        return AsyncOperation::GetProgress();
    const float running = child ? std::clamp(child->GetProgress(), 0.0f, 100.0f) : 0.0f;
    return (static_cast<float>(data_->completed) * 100.0f + running) / static_cast<float>(count);
}

bool MultiAsyncOperation::StopGroup(std::vector<AsyncOperationPtr>& running)
{
    // The children end first, so their finished signals come before the group's.
    if (GetOperationStatus() == kAsyncOperationStatus_NotStarted) {
        data_->CancelFrom(0);
    } else {
        {
            std::lock_guard<std::mutex> lock(data_->mutex);
            if (data_->concurrent)
                running = data_->running;
            else if (data_->current)
                running.push_back(data_->current);
        }
        // Between children, or taken by a worker that has not reached its first one: a cancelled
        // group may never look at its rest again, so the rest ends here (and hears it). A child
        // the loop has taken by now is one of these, and is skipped as ended. With several at
        // once, the places not taken yet end here, and those running are stopped by the caller.
        if (running.empty() || data_->concurrent)
            data_->CancelFrom(Data::kFromNextPlace);
    }
    return !RequestCancel();
}

void MultiAsyncOperation::Cancel()
{
    std::vector<AsyncOperationPtr> running;
    if (StopGroup(running))
        for (const AsyncOperationPtr& child : running)
            child->Cancel();
}

void MultiAsyncOperation::EmergencyAbort()
{
    std::vector<AsyncOperationPtr> running;
    if (StopGroup(running)) {
        for (const AsyncOperationPtr& child : running)
            child->EmergencyAbort();
        WaitUntilNotRunning();
    }
    // On the main thread the ends are heard now, the children's before the group's.
    std::vector<AsyncOperationPtr> children;
    {
        std::lock_guard<std::mutex> lock(data_->mutex);
        children = data_->operations;
    }
    for (const AsyncOperationPtr& op : children)
        if (op)
            detail::OperationAccess::DeliverFinishedNowIfEnded(*op);
    detail::OperationAccess::DeliverFinishedNowIfEnded(*this);
}

void MultiAsyncOperation::UseOwnDescription(bool own) { data_->ownDescription = own; }

void MultiAsyncOperation::SetChildrenIndependent(bool independent) { data_->independentChildren = independent; }

void MultiAsyncOperation::SetConcurrency(size_t children) { data_->concurrency = children; }

size_t MultiAsyncOperation::GetOperationCount() const
{
    std::lock_guard<std::mutex> lock(data_->mutex);
    return data_->operations.size();
}

AsyncOperationPtr MultiAsyncOperation::GetOperation(size_t index) const
{
    std::lock_guard<std::mutex> lock(data_->mutex);
    return index < data_->operations.size() ? data_->operations[index] : nullptr;
}

int MultiAsyncOperation::GetIndexOfFirstNullOperation() const
{
    std::lock_guard<std::mutex> lock(data_->mutex);
    for (size_t i = data_->nextPlace; i < data_->operations.size(); ++i)
        if (!data_->operations[i])
            return static_cast<int>(i);
    return -1;
}

bool MultiAsyncOperation::ReplaceSpecificOperation(size_t index, AsyncOperationPtr operation)
{
    std::lock_guard<std::mutex> lock(data_->mutex);
    if (index >= data_->operations.size() || index < data_->nextPlace)
        return false;
    data_->operations[index] = std::move(operation);
    return true;
}

void MultiAsyncOperation::Process()
{
    const size_t wanted = data_->concurrency;
    const size_t concurrency = wanted == kEveryProcessor ? detail::ComputeThreadCount() : wanted;
    // On the main thread the children's ends cannot be heard while it waits for them: one at a
    // time there.
    if (concurrency > 1 && data_->independentChildren && !zvcore::threads::CurrentThreadIsMainThread()) {
        ProcessConcurrently(concurrency);
        return;
    }
    Data& data = *data_;
    auto cancelRest = [&data](size_t from) { data.CancelFrom(from); };
    auto giveUp = [this] { return IsCancelRequested(); };

    for (size_t place = 0;; ++place) {
        AsyncOperationPtr child;
        // Whether the child's finished slots must have run before the group goes on. The last
        // place's need not: its delivery is queued before the group's own, which follows in order
        // (on the main thread, where nothing is queued, both are delivered as they happen).
        bool awaitDelivery = true;
        {
            std::lock_guard<std::mutex> lock(data.mutex);
            if (place >= data.operations.size())
                break;
            child = data.operations[place];
            awaitDelivery = !data.independentChildren && place + 1 < data.operations.size();
            data.nextPlace = place + 1;
            data.current = child;
            data.currentPlace = place;
        }
        if (!child)
            continue;
        if (IsCancelRequested()) {
            cancelRest(place);
            return;
        }
        if (!detail::OperationAccess::Execute(child, {awaitDelivery, giveUp, {}})) {
            // Started or ended elsewhere: take its outcome once it has one.
            if (!detail::OperationAccess::HasEnded(*child))
                detail::WaitUntil([&] { return detail::OperationAccess::HasEnded(*child) || giveUp(); });
            if (awaitDelivery)
                detail::OperationAccess::WaitForFinishedDelivery(*child, giveUp);
        }
        {
            std::lock_guard<std::mutex> lock(data.mutex);
            data.current = nullptr;
        }
        const AsyncOperationError childError = child->GetOperationError();
        for (size_t i = 0; i < childError.GetWarningCount(); ++i)
            AddWarning(childError.GetWarningText(i));
        const int status = child->GetOperationStatus();
        if (status == kAsyncOperationStatus_Completed) {
            ++data.completed;
            {
                std::lock_guard<std::mutex> lock(data.mutex);
                if (place < data.weights.size())
                    data.completedWeight += data.weights[place];
            }
            continue;
        }
        cancelRest(place + 1);
        if (status == kAsyncOperationStatus_Cancelled || IsCancelRequested()) {
            RequestCancel();
            return;
        }
        throw AsyncOperationException(AsyncOperationError(childError.GetErrorCode(), childError.GetErrorText()));
    }
}

void MultiAsyncOperation::ProcessConcurrently(size_t children)
{
    Data& data = *data_;
    data.concurrent = true;
    auto giveUp = [this] { return IsCancelRequested(); };
    std::mutex endMutex;
    bool stopped = false; // a child failed or was cancelled, or the group was
    int endStatus = kAsyncOperationStatus_Completed;
    AsyncOperationError endError;

    // Each runner takes the next place, runs its child to its end and takes another.
    const auto runner = [&](size_t) {
        for (;;) {
            AsyncOperationPtr child;
            size_t place = 0;
            {
                std::lock_guard<std::mutex> lock(data.mutex);
                {
                    std::lock_guard<std::mutex> ended(endMutex);
                    if (stopped || data.nextPlace >= data.operations.size())
                        return;
                }
                place = data.nextPlace++;
                child = data.operations[place];
                if (!child)
                    continue;
                data.current = child;
                data.currentPlace = place;
                data.running.push_back(child);
            }
            if (IsCancelRequested()) {
                child->Cancel();
            } else if (!detail::OperationAccess::Execute(child, {false, giveUp, {}})) {
                // Started or ended elsewhere: take its outcome once it has one.
                if (!detail::OperationAccess::HasEnded(*child))
                    detail::WaitUntil([&] { return detail::OperationAccess::HasEnded(*child) || giveUp(); });
            }
            {
                std::lock_guard<std::mutex> lock(data.mutex);
                const auto it = std::find(data.running.begin(), data.running.end(), child);
                if (it != data.running.end())
                    data.running.erase(it);
                if (data.current == child)
                    data.current = data.running.empty() ? nullptr : data.running.back();
            }
            const AsyncOperationError childError = child->GetOperationError();
            for (size_t i = 0; i < childError.GetWarningCount(); ++i)
                AddWarning(childError.GetWarningText(i));
            const int status = child->GetOperationStatus();
            if (status == kAsyncOperationStatus_Completed) {
                ++data.completed;
                std::lock_guard<std::mutex> lock(data.mutex);
                if (place < data.weights.size())
                    data.completedWeight += data.weights[place];
                continue;
            }
            std::vector<AsyncOperationPtr> others;
            {
                std::lock_guard<std::mutex> ended(endMutex);
                if (stopped)
                    return;
                stopped = true;
                endStatus = status;
                endError = childError;
            }
            {
                std::lock_guard<std::mutex> lock(data.mutex);
                others = data.running;
            }
            for (const AsyncOperationPtr& other : others)
                other->Cancel();
            return;
        }
    };
    const size_t runners = std::min(children, std::max<size_t>(GetOperationCount(), 1));
    dsp::RunPieces(detail::ComputeParallelFor(), runners, runner);
    data.CancelFrom(Data::kFromNextPlace);
    if (!stopped && !IsCancelRequested())
        return;
    if (endStatus == kAsyncOperationStatus_Cancelled || IsCancelRequested()) {
        RequestCancel();
        return;
    }
    throw AsyncOperationException(AsyncOperationError(endError.GetErrorCode(), endError.GetErrorText()));
}

} // namespace hbe
