/*
 * Supplies an action base with empty redo and undo, and the type test for playback safety.
 */
#include "Undo/PlaybackSafeAction.h"

#include "Undo/PlaybackSafeMultiAction.h"

namespace app {

PlaybackSafeAction::PlaybackSafeAction(bool undoable, bool mergeable, const zvcore::UTF16String& name)
    : zvundo::Action(undoable, mergeable, name)
{
}

PlaybackSafeAction::~PlaybackSafeAction() = default;

void PlaybackSafeAction::RedoSelf() {}
void PlaybackSafeAction::UndoSelf() {}

bool IsPlaybackSafe(const zvundo::Action* action)
{
    // A null pointer casts to null and yields false. The multi-action does not derive from
    // PlaybackSafeAction, so it needs its own cast.
    return dynamic_cast<const PlaybackSafeAction*>(action) != nullptr ||
           dynamic_cast<const PlaybackSafeMultiAction*>(action) != nullptr;
}

} // namespace app
