#pragma once
// Runs the panel's actions on the application's active document. Implemented by the application.

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvundo/Action.h"

namespace tonewise {

class ActionExecutor : public zvcore::utility::RefCountedObject {
public:
    /// (starting, flag): before and after every execution. Fires on the main thread.
    using ExecutionSignal = boost::signals2::signal<void(bool, bool)>;

    ActionExecutor() = default;
    ActionExecutor(const ActionExecutor&) = delete;
    ActionExecutor& operator=(const ActionExecutor&) = delete;
    ~ActionExecutor() override = default;

    /// Runs the action and records it for undo; false when nothing could take it.
    virtual bool ExecuteAction(const boost::intrusive_ptr<zvundo::Action>& action) = 0;
    /// Runs the action once, not recorded.
    virtual bool ExecuteActionWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action, bool flag) = 0;
    virtual boost::signals2::connection RegisterForActionExecution(const ExecutionSignal::slot_type& slot) = 0;
};

} // namespace tonewise
