#pragma once
// Playback-safe actions: an action that may be performed, undone and redone while the transport
// keeps playing derives from PlaybackSafeAction, or is collected in a PlaybackSafeMultiAction.
// Any other action makes the active document hold playback still around its undo and redo.

#include <boost/intrusive_ptr.hpp>

#include "zvundo/Action.h"

namespace app {

/// Derived actions override RedoSelf and UndoSelf; the bodies here do nothing.
class PlaybackSafeAction : public zvundo::Action {
public:
    /// Both flags and the name go unchanged to the library's action.
    PlaybackSafeAction(bool undoable, bool mergeable, const zvcore::UTF16String& name);
    ~PlaybackSafeAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;
};

/// Whether the action may run while playback goes on. Decided by the action's own run-time type
/// alone: a PlaybackSafeAction or PlaybackSafeMultiAction (or a class derived from either) is
/// safe, whatever a multi-action holds; anything else, null included, is not.
bool IsPlaybackSafe(const zvundo::Action* action);
inline bool IsPlaybackSafe(const boost::intrusive_ptr<zvundo::Action>& action) { return IsPlaybackSafe(action.get()); }

} // namespace app
