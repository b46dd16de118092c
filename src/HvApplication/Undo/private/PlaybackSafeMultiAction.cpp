/*
 * Adds no behaviour to the library's multi-action; its run-time type is the marker.
 */
#include "Undo/PlaybackSafeMultiAction.h"

namespace app {

PlaybackSafeMultiAction::PlaybackSafeMultiAction(const zvcore::UTF16String& name) : zvundo::MultiAction(name) {}

PlaybackSafeMultiAction::~PlaybackSafeMultiAction() = default;

} // namespace app
