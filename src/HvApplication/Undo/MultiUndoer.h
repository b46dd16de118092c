#pragma once
// The undo history every document owns: the undo library's history with the three notifications
// documents listen to (an action is about to be posted, an action is about to be undone or
// performed, the history changed). Posting, undo, redo, levels, serial numbers and iteration are
// the library's and are called on it directly. Main thread only.

#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "zvundo/MultiUndoer.h"

namespace app {

class MultiUndoerHooksImpl;
class UndoBeforeUndoRedoSignal;
class UndoItemsChangedSignal;
class UndoJustBeforePostSignal;

class MultiUndoer : public zvundo::MultiUndoer {
public:
    /// `maxLevels` goes unchanged to the library's history (documents pass 1000). Installs the
    /// application's hooks and restores the state of every child of a multi-action on undo/redo.
    explicit MultiUndoer(int maxLevels);
    ~MultiUndoer() override;

    // Connect through these (include "Undo/UndoSignals.h"); each lives as long as the undoer.
    UndoItemsChangedSignal& GetItemsChangedSignal() { return *itemsChanged_; }
    UndoJustBeforePostSignal& GetJustBeforePostSignal() { return *justBeforePost_; }
    /// Kept by the hooks object.
    UndoBeforeUndoRedoSignal& GetBeforeUndoRedoSignal();

protected:
    /// Fires the items-changed signal.
    void OnItemsChanged() override;
    /// Fires the just-before-post signal with the action.
    void OnJustBeforePost(boost::intrusive_ptr<zvundo::Action> action) override;

private:
    // Declared in this order so that destruction drops the hooks, then the just-before-post and
    // the items-changed signals, and the library's history last.
    std::unique_ptr<UndoItemsChangedSignal> itemsChanged_;
    std::unique_ptr<UndoJustBeforePostSignal> justBeforePost_;
    boost::shared_ptr<MultiUndoerHooksImpl> hooks_;
};

using MultiUndoerPtr = boost::intrusive_ptr<MultiUndoer>;

} // namespace app
