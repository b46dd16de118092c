/*
 * Connects the library's history to the application's signals: the hooks object covers undo and
 * redo, and the two overrides forward the library's own callbacks.
 */
#include "Undo/MultiUndoer.h"

#include <utility>

#include "Undo/MultiUndoerHooksImpl.h"
#include "Undo/UndoSignals.h"

namespace app {

MultiUndoer::MultiUndoer(int maxLevels)
    : zvundo::MultiUndoer(maxLevels),
      itemsChanged_(std::make_unique<UndoItemsChangedSignal>()),
      justBeforePost_(std::make_unique<UndoJustBeforePostSignal>()),
      hooks_(new MultiUndoerHooksImpl())
{
    // Must follow the construction of hooks_, which keeps the ownership.
    SetHooks(hooks_.get());
    SetDeepRestoreState(true);
}

MultiUndoer::~MultiUndoer()
{
    // The library keeps only a plain pointer to the hooks, which go first.
    SetHooks(nullptr);
}

UndoBeforeUndoRedoSignal& MultiUndoer::GetBeforeUndoRedoSignal() { return hooks_->GetBeforeUndoRedoSignal(); }

void MultiUndoer::OnItemsChanged() { (*itemsChanged_)(); }

// Slots run before the action is performed and still see the old state.
void MultiUndoer::OnJustBeforePost(boost::intrusive_ptr<zvundo::Action> action) { (*justBeforePost_)(std::move(action)); }

} // namespace app
