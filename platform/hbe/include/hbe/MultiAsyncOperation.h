#pragma once

#include <utility>
#include <vector>

#include "hbe/AsyncOperation.h"

namespace hbe {

/// One job made of operations run one after another in list order, on the same thread. Each
/// child's finished signal is delivered before the next child starts (unless the children are
/// independent, `SetChildrenIndependent`), so a child's finished slot
/// may still fill an empty place of the list further on (`ReplaceSpecificOperation`); empty places
/// left when they are reached are skipped. The group's own finished signal fires once, after the
/// last child. A child that fails ends the group with its error; a cancelled child ends the group
/// as cancelled; cancelling the group cancels the child that runs. Children the group will not
/// run are cancelled, so every child's finished signal fires. An empty list completes at once when
/// started.
class MultiAsyncOperation : public AsyncOperation {
public:
    MultiAsyncOperation(const zvcore::UTF16String& progressDescription,
                        const zvcore::UTF16String& generalDescription,
                        const std::vector<AsyncOperationPtr>& operations);
    /// The weighted form: each child counts by its weight in the progress, normalised by the sum
    /// of the weights (of the places that hold an operation).
    MultiAsyncOperation(const zvcore::UTF16String& progressDescription,
                        const zvcore::UTF16String& generalDescription,
                        const std::vector<std::pair<AsyncOperationPtr, float>>& weightedOperations);
    ~MultiAsyncOperation() override;

    /// The running child's texts unless the group shows its own.
    zvcore::UTF16String GetProgressDescription() const override;
    zvcore::UTF16String GetGeneralDescription() const override;
    /// The children's share done: each child counts equally (or by its weight), empty places not
    /// at all.
    float GetProgress() const override;
    void Cancel() override;
    void EmergencyAbort() override;

    /// With true, the group reports its own progress and general descriptions.
    void UseOwnDescription(bool own);
    /// With true (before the group starts), the next child starts without waiting for the main
    /// thread to have heard the previous one: the children's finished signals are queued in list
    /// order and still come before the group's. For lists of separate jobs whose finished slots
    /// neither fill later places nor prepare later children; saves a main-thread round trip per
    /// child.
    void SetChildrenIndependent(bool independent);
    /// With more than 1 (before the group starts, children independent), up to that many children
    /// run at once, on the back end's compute threads, each place taken in list order as one ends:
    /// for lists of separate short jobs (one measurement per clip) that one at a time would leave
    /// most processors idle. The children's finished signals then come in the order they end,
    /// still all before the group's; a child that fails or is cancelled stops the others. A group
    /// run on the main thread runs its children one at a time all the same.
    /// kEveryProcessor: as many as the threads that run the back end's pieces.
    static constexpr size_t kEveryProcessor = 0;
    void SetConcurrency(size_t children);

    size_t GetOperationCount() const;
    AsyncOperationPtr GetOperation(size_t index) const;
    /// The weight of the place: 1 in the unweighted form; 0 outside the list.
    float GetWeight(size_t index) const;
    /// The index of the first empty place, or -1 when there is none.
    int GetIndexOfFirstNullOperation() const;
    /// Puts `operation` at `index`; false when the index is outside the list or the group has
    /// already moved past that place.
    bool ReplaceSpecificOperation(size_t index, AsyncOperationPtr operation);

protected:
    void Process() override;

private:
    /// Asks the group to stop. False when there is nothing more to do; otherwise `child` is the
    /// child running now (maybe none), which the caller stops its own way.
    bool StopGroup(std::vector<AsyncOperationPtr>& running);
    /// Process with several children at once.
    void ProcessConcurrently(size_t children);

    struct Data;
    std::unique_ptr<Data> data_;
};

} // namespace hbe
