#pragma once
// A chain of batch actions as the host edits it: each selectable action groups one primary action
// with the "set selection" and "set channels" steps that prepare it. The conversions between a
// flat chain and its groups work on copies: every action placed is a clone, never the caller's.

#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace app {

class BatchAction;
class SetChannelsBatchAction;
class SetSelectionBatchAction;

class SelectableBatchAction : public zvcore::utility::RefCountedObject, private boost::noncopyable {
public:
    SelectableBatchAction();
    ~SelectableBatchAction() override;

    /// The held objects themselves.
    boost::intrusive_ptr<BatchAction> GetPrimaryAction() const;
    boost::intrusive_ptr<SetSelectionBatchAction> GetSelectionAction() const;
    boost::intrusive_ptr<SetChannelsBatchAction> GetChannelsAction() const;
    /// Hold the given objects, without a copy; null allowed.
    void SetPrimaryAction(boost::intrusive_ptr<BatchAction> action);
    void SetSelectionAction(boost::intrusive_ptr<SetSelectionBatchAction> action);
    void SetChannelsAction(boost::intrusive_ptr<SetChannelsBatchAction> action);

    bool HasPrimaryAction() const;
    /// Both the selection and the channels step are held.
    bool HasSelection() const;

private:
    boost::intrusive_ptr<BatchAction> primaryAction_;
    boost::intrusive_ptr<SetSelectionBatchAction> selectionAction_;
    boost::intrusive_ptr<SetChannelsBatchAction> channelsAction_;
};

/// `out` becomes the groups of `actions`: selection and channels steps join the group of the next
/// primary action; a second step of one kind before it starts a new group; trailing steps form a
/// group of their own. Actions whose clone is null are dropped.
void BatchActionsToSelectableActions(const std::vector<boost::intrusive_ptr<BatchAction>>& actions,
                                     std::vector<boost::intrusive_ptr<SelectableBatchAction>>& out);
/// `out` becomes the flat chain of `groups`: of each group its channels step, selection step and
/// primary action, in that order, each when present and its clone is not null.
void SelectableActionsToBatchActions(const std::vector<boost::intrusive_ptr<SelectableBatchAction>>& groups,
                                     std::vector<boost::intrusive_ptr<BatchAction>>& out);
/// `out` becomes one group holding a clone of `action`; with `withSelectionAndChannels`, that group
/// also gets new default selection and channels steps, and a second group of only such a pair follows.
void SingleBatchActionToSelectableActions(const BatchAction& action,
                                          std::vector<boost::intrusive_ptr<SelectableBatchAction>>& out,
                                          bool withSelectionAndChannels);

} // namespace app
