#pragma once
// The notifications of the application's undo history. Classes of their own (rather than aliases)
// so that MultiUndoer.h can name them without pulling Signals2 into every caller; each is a
// Signals2 signal with int groups and fires synchronously on the thread that changes the history
// (the main thread).

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "zvundo/Action.h"

namespace app {

/// The history changed (a post, undo, redo or level change ended, also a failed one).
class UndoItemsChangedSignal : public boost::signals2::signal<void()> {};

/// An action is about to be posted; it has not been performed yet.
class UndoJustBeforePostSignal : public boost::signals2::signal<void(boost::intrusive_ptr<zvundo::Action>)> {};

/// An action is about to be undone (false) or performed (true): redone from the history, or
/// performed for the first time by its post.
class UndoBeforeUndoRedoSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<zvundo::Action>, bool)> {};

} // namespace app
