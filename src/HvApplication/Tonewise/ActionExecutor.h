#pragma once
// Runs the model library's actions on the active document: wrapped so that playback goes on, given
// the history type the history lists them under, recorded for undo or run once.

#include "tonewise/ActionExecutor.h"

namespace app::Tonewise {

class ActionExecutor : public tonewise::ActionExecutor {
public:
    /// True when the active document's history took the action.
    bool ExecuteAction(const boost::intrusive_ptr<zvundo::Action>& action) override;
    bool ExecuteActionWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action, bool flag) override;
    boost::signals2::connection RegisterForActionExecution(const ExecutionSignal::slot_type& slot) override;

    /// The wrapper an action runs as, with its history type.
    static boost::intrusive_ptr<zvundo::Action> Prepare(const boost::intrusive_ptr<zvundo::Action>& action);

private:
    ExecutionSignal execution_;
};

} // namespace app::Tonewise
