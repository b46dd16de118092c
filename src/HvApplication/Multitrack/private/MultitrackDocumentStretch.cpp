// Stretch renders of a session's clips.

#include "Multitrack/MultitrackDocument.h"

#include "hbe/Clip.h"

namespace app {

void MultitrackDocument::NotifyClipStretchChanged(const ClipPtr& clip)
{
    // The end of the history's change hands the clip back here, once per change.
    if (mInUndoChange && clip)
        mStretchChangedClips.insert(clip);
}

void MultitrackDocument::UpdateStretchClipRenders() {}

} // namespace app
