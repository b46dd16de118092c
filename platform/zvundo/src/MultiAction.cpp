/*
 * Runs a list of child actions as one, leaving order and rollback to the helpers in
 * RestoreContext.
 */
#include "zvundo/MultiAction.h"

#include "RestoreContext.h"

namespace zvundo {

MultiAction::MultiAction(const zvcore::UTF16String& name) : Action(true, false, name) {}

MultiAction::~MultiAction() = default;

zvcore::UTF16String MultiAction::GetActionString() const
{
    // An own name wins; with neither a name nor children the result is empty.
    zvcore::UTF16String own = Action::GetActionString();
    if (own.empty() && !actions_.empty())
        return actions_.front()->GetActionString();
    return own;
}

bool MultiAction::DoStillViable() const
{
    for (const auto& action : actions_)
        if (!action->DoStillViable())
            return false;
    return true;
}

void MultiAction::AddAction(boost::intrusive_ptr<Action> action)
{
    // A compound holding itself would never be freed and would recurse without end.
    if (!action || action.get() == this)
        return;
    actions_.push_back(std::move(action));
}

// Children run inside this action's nesting scope, so their restorers run only in deep mode.
void MultiAction::RedoSelf() { detail::RedoInOrder(actions_.data(), actions_.size()); }

void MultiAction::UndoSelf() { detail::UndoInReverse(actions_.data(), actions_.size()); }

} // namespace zvundo
