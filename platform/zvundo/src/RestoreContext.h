#pragma once
// Shared between the actions and the history: whether restorers of nested actions run, and
// all-or-nothing helpers for running a list of actions.

#include <cstddef>

#include "zvundo/Action.h"

namespace zvundo::detail {

/// While alive on this thread, actions undone or redone inside another action run their own
/// restorers when `deep` is true. The history opens one around each undo and redo.
class DeepRestoreScope {
public:
    explicit DeepRestoreScope(bool deep);
    ~DeepRestoreScope();
    DeepRestoreScope(const DeepRestoreScope&) = delete;
    DeepRestoreScope& operator=(const DeepRestoreScope&) = delete;

private:
    bool previous_;
};

/// Counts how deeply Undo/Redo calls are nested on this thread.
class NestingScope {
public:
    NestingScope();
    ~NestingScope();
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

    /// The nesting depth outside this scope: 0 for an action the caller handles itself.
    int Depth() const { return depth_; }

private:
    int depth_;
};

bool DeepRestoreActive();

/// Redoes the actions in order; when one throws, the ones already redone are undone again (newest
/// first) and the exception is passed on.
void RedoInOrder(const ActionPtr* actions, size_t count);
/// Undoes the actions newest first; when one throws, the ones already undone are redone again and
/// the exception is passed on.
void UndoInReverse(const ActionPtr* actions, size_t count);

} // namespace zvundo::detail
