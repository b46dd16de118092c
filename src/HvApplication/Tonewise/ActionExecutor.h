#pragma once
// Runs the model library's actions on the active document: wrapped so that playback goes on, given
// the history type the history lists them under, recorded for undo or run once (the sessions it
// wrote then marked changed).

#include <set>

#include "tonewise/ActionExecutor.h"

namespace hbe {
class Clip;
}

namespace app::Tonewise {

class ActionExecutor : public tonewise::ActionExecutor {
public:
    /// True when the active document's history took the action.
    bool ExecuteAction(const boost::intrusive_ptr<zvundo::Action>& action) override;
    /// Runs the action once, wrapped playback-safe, with no history entry; the open sessions that
    /// hold a clip whose panel values it wrote are marked changed (SetDocumentExplicitlyDirty).
    /// False for a null action. A write a model refused passes its exception on.
    bool ExecuteActionWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action, bool flag) override;
    boost::signals2::connection RegisterForActionExecution(const ExecutionSignal::slot_type& slot) override;

    /// The wrapper an action runs as, with its history type.
    static boost::intrusive_ptr<zvundo::Action> Prepare(const boost::intrusive_ptr<zvundo::Action>& action);
    /// Marks every open session holding one of the clips (on an audio clip track) changed.
    static void MarkSessionsOfClipsChanged(const std::set<boost::intrusive_ptr<hbe::Clip>>& clips);

private:
    ExecutionSignal execution_;
};

} // namespace app::Tonewise
