/*
 * Holds per-thread state that tells nested actions whether to run their restorers, and runs lists
 * of actions with rollback.
 */
#include "RestoreContext.h"

namespace zvundo::detail {

namespace {
thread_local bool tDeepRestore = false;
thread_local int tNesting = 0;
} // namespace

// Saving the earlier value lets scopes nest.
DeepRestoreScope::DeepRestoreScope(bool deep) : previous_(tDeepRestore) { tDeepRestore = deep; }
DeepRestoreScope::~DeepRestoreScope() { tDeepRestore = previous_; }

// Takes the count before raising it, so the outermost action gets 0 and its children 1.
NestingScope::NestingScope() : depth_(tNesting++) {}
NestingScope::~NestingScope() { --tNesting; }

bool DeepRestoreActive() { return tDeepRestore; }

void RedoInOrder(const ActionPtr* actions, size_t count)
{
    size_t i = 0;
    try {
        for (; i < count; ++i)
            actions[i]->Redo();
    } catch (...) {
        // Best effort: the first failure is the one the caller hears about.
        for (size_t j = i + 1; j-- > 0;) {
            try {
                // Starts with the failing action itself: if its restorer threw, it is already
                // marked done and needs undoing too.
                if (actions[j]->IsDone())
                    actions[j]->Undo();
            } catch (...) {
            }
        }
        throw;
    }
}

void UndoInReverse(const ActionPtr* actions, size_t count)
{
    size_t i = count;
    try {
        for (; i > 0; --i)
            actions[i - 1]->Undo();
    } catch (...) {
        // Walks back up from the failing action; if index 1 of 3 throws, 1 and 2 are checked.
        for (size_t j = i - 1; j < count; ++j) {
            try {
                if (!actions[j]->IsDone())
                    actions[j]->Redo();
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace zvundo::detail
