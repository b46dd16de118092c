#pragma once

#include <boost/intrusive_ptr.hpp>

namespace zvundo {

class Action;

/// What a history reports to its owner, each with the history entry concerned. Posting calls
/// `OnBeforePostAction`, then `OnBeforeRedoAction` / `OnAfterRedoAction` around the first
/// performing, then `OnAfterPostAction` once the entry is recorded. Undo and redo call the
/// before/after pair around each entry they reverse or repeat. Hooks run on the thread that
/// changes the history.
class MultiUndoerHooks {
public:
    virtual ~MultiUndoerHooks();

    virtual void OnBeforePostAction(boost::intrusive_ptr<Action> action) = 0;
    virtual void OnAfterPostAction(boost::intrusive_ptr<Action> action) = 0;
    virtual void OnBeforeUndoAction(boost::intrusive_ptr<Action> action) = 0;
    virtual void OnAfterUndoAction(boost::intrusive_ptr<Action> action) = 0;
    virtual void OnBeforeRedoAction(boost::intrusive_ptr<Action> action) = 0;
    virtual void OnAfterRedoAction(boost::intrusive_ptr<Action> action) = 0;
};

} // namespace zvundo
