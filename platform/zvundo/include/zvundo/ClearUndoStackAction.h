#pragma once

#include "zvundo/Action.h"

namespace zvundo {

/// Posting it empties the history: nothing is left to undo or redo. It changes nothing in the
/// document, so the history's serial number stays what it was (a save point is still recognised).
class ClearUndoStackAction : public Action {
public:
    ClearUndoStackAction();
    ~ClearUndoStackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;
};

} // namespace zvundo
