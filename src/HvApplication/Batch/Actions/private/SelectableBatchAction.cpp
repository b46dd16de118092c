/*
 * Converts between a flat list of batch actions and groups, where a group joins one primary action
 * with the channel and selection actions that go before it. BatchActionsToSelectableActions closes
 * a group when it meets a primary action, and SelectableActionsToBatchActions writes the primary
 * last, so both agree on where a group ends. Source actions are passed on as clones rather than
 * shared pointers. Each conversion builds its result locally and then replaces the caller's
 * vector, so earlier contents are dropped, not appended to.
 */
#include "Batch/Actions/SelectableBatchAction.h"

#include "Batch/Actions/BatchAction.h"
#include "Batch/Actions/SetChannelsBatchAction.h"
#include "Batch/Actions/SetSelectionBatchAction.h"

namespace app {

SelectableBatchAction::SelectableBatchAction() = default;
SelectableBatchAction::~SelectableBatchAction() = default;

// The getters share the held action rather than copy it, so a change made through the returned
// pointer shows in the group.
boost::intrusive_ptr<BatchAction> SelectableBatchAction::GetPrimaryAction() const { return primaryAction_; }
boost::intrusive_ptr<SetSelectionBatchAction> SelectableBatchAction::GetSelectionAction() const { return selectionAction_; }
boost::intrusive_ptr<SetChannelsBatchAction> SelectableBatchAction::GetChannelsAction() const { return channelsAction_; }

void SelectableBatchAction::SetPrimaryAction(boost::intrusive_ptr<BatchAction> action) { primaryAction_ = std::move(action); }

void SelectableBatchAction::SetSelectionAction(boost::intrusive_ptr<SetSelectionBatchAction> action)
{
    selectionAction_ = std::move(action);
}

void SelectableBatchAction::SetChannelsAction(boost::intrusive_ptr<SetChannelsBatchAction> action)
{
    channelsAction_ = std::move(action);
}

bool SelectableBatchAction::HasPrimaryAction() const { return primaryAction_ != nullptr; }

// Needs both actions: a group with just one of them answers false here, yet IsEmpty below still
// counts it as filled.
bool SelectableBatchAction::HasSelection() const { return selectionAction_ && channelsAction_; }

namespace {

using GroupPtr = boost::intrusive_ptr<SelectableBatchAction>;

bool IsEmpty(const SelectableBatchAction& group)
{
    return !group.HasPrimaryAction() && !group.GetSelectionAction() && !group.GetChannelsAction();
}

void AppendClone(const boost::intrusive_ptr<BatchAction>& action, std::vector<boost::intrusive_ptr<BatchAction>>& out)
{
    if (!action)
        return;
    if (boost::intrusive_ptr<BatchAction> clone = action->Clone())
        out.push_back(std::move(clone));
}

} // namespace

void BatchActionsToSelectableActions(const std::vector<boost::intrusive_ptr<BatchAction>>& actions,
                                     std::vector<GroupPtr>& out)
{
    std::vector<GroupPtr> result;
    GroupPtr current(new SelectableBatchAction());
    for (const boost::intrusive_ptr<BatchAction>& action : actions) {
        if (!action)
            continue;
        const zvcore::UTF16String& id = action->GetID();
        if (id == SetSelectionBatchAction::kID) {
            // A group has one selection slot, so a second selection action before a primary starts
            // a new group: selection A, selection B, primary P gives {A} and {B, P}. Channel
            // actions follow the same rule.
            if (current->GetSelectionAction()) {
                result.push_back(current);
                current.reset(new SelectableBatchAction());
            }
            const boost::intrusive_ptr<BatchAction> clone = action->Clone();
            current->SetSelectionAction(boost::dynamic_pointer_cast<SetSelectionBatchAction>(clone));
        } else if (id == SetChannelsBatchAction::kID) {
            if (current->GetChannelsAction()) {
                result.push_back(current);
                current.reset(new SelectableBatchAction());
            }
            const boost::intrusive_ptr<BatchAction> clone = action->Clone();
            current->SetChannelsAction(boost::dynamic_pointer_cast<SetChannelsBatchAction>(clone));
        } else if (boost::intrusive_ptr<BatchAction> clone = action->Clone()) {
            // With any other id the action is the primary one and ends the group. When its clone
            // is null the group stays open, and what it has collected goes to the next primary
            // action.
            current->SetPrimaryAction(std::move(clone));
            result.push_back(current);
            current.reset(new SelectableBatchAction());
        }
    }
    // Settings left over after the last primary action still form a group. An empty list, or one
    // that ends with a primary, leaves nothing to add.
    if (!IsEmpty(*current))
        result.push_back(current);
    out = std::move(result);
}

void SelectableActionsToBatchActions(const std::vector<GroupPtr>& groups, std::vector<boost::intrusive_ptr<BatchAction>>& out)
{
    std::vector<boost::intrusive_ptr<BatchAction>> result;
    for (const GroupPtr& group : groups) {
        if (!group)
            continue;
        // The primary goes last because reading the list back closes the group there; a selection
        // written after it would land in the next group.
        AppendClone(group->GetChannelsAction(), result);
        AppendClone(group->GetSelectionAction(), result);
        AppendClone(group->GetPrimaryAction(), result);
    }
    out = std::move(result);
}

void SingleBatchActionToSelectableActions(const BatchAction& action, std::vector<GroupPtr>& out,
                                          bool withSelectionAndChannels)
{
    std::vector<GroupPtr> result;
    GroupPtr first(new SelectableBatchAction());
    first->SetPrimaryAction(action.Clone());
    result.push_back(first);
    if (withSelectionAndChannels) {
        const GroupPtr second(new SelectableBatchAction());
        // The braces copy the pointers, not the groups, so the first group is filled although it
        // is already in the result. As a flat list this gives channels, selection, action,
        // channels, selection.
        for (const GroupPtr& group : {first, second}) {
            group->SetChannelsAction(new SetChannelsBatchAction());
            group->SetSelectionAction(new SetSelectionBatchAction());
        }
        result.push_back(second);
    }
    out = std::move(result);
}

} // namespace app
