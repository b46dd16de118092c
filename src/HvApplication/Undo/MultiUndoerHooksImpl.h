#pragma once
// What the undo library reports to the application about each action of a history: the action's
// name goes to usage logging once it is posted, and the before-undo/redo signal fires before it is
// undone (false) or performed (true). The other hooks do nothing.

#include <boost/intrusive_ptr.hpp>

#include "Undo/UndoSignals.h"
#include "zvundo/MultiUndoerHooks.h"

namespace app {

class MultiUndoerHooksImpl : public zvundo::MultiUndoerHooks {
public:
    MultiUndoerHooksImpl();
    ~MultiUndoerHooksImpl() override;

    void OnBeforePostAction(boost::intrusive_ptr<zvundo::Action> action) override;
    /// Logs the usage event "Action" with the action's name (UTF-8) when a usage logger is installed.
    void OnAfterPostAction(boost::intrusive_ptr<zvundo::Action> action) override;
    /// Fires the before-undo/redo signal with (action, false).
    void OnBeforeUndoAction(boost::intrusive_ptr<zvundo::Action> action) override;
    void OnAfterUndoAction(boost::intrusive_ptr<zvundo::Action> action) override;
    /// Fires the before-undo/redo signal with (action, true).
    void OnBeforeRedoAction(boost::intrusive_ptr<zvundo::Action> action) override;
    void OnAfterRedoAction(boost::intrusive_ptr<zvundo::Action> action) override;

    UndoBeforeUndoRedoSignal& GetBeforeUndoRedoSignal() { return beforeUndoRedo_; }

private:
    UndoBeforeUndoRedoSignal beforeUndoRedo_;
};

} // namespace app
