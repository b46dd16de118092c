#pragma once
// A multi-action that counts as playback-safe whatever its children are (see PlaybackSafeAction.h).

#include "zvundo/MultiAction.h"

namespace app {

class PlaybackSafeMultiAction : public zvundo::MultiAction {
public:
    /// The name goes unchanged to the library's multi-action.
    explicit PlaybackSafeMultiAction(const zvcore::UTF16String& name);
    ~PlaybackSafeMultiAction() override;
};

} // namespace app
