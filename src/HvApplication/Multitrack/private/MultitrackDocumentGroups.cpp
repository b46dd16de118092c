// The clip groups of a session.

#include "Multitrack/MultitrackDocument.h"

#include "Multitrack/ClipGroup.h"
#include "Multitrack/MultitrackDocumentSignals.h"
#include "hbe/Clip.h"

namespace app {

// Making or dissolving a group, and its undo, reports the group.
void MultitrackDocument::OnGroupsChanged(const std::vector<boost::intrusive_ptr<ClipGroup>>& groups)
{
    for (const boost::intrusive_ptr<ClipGroup>& group : groups)
        (*mGroupChangedSignal)(group, nullptr);
}

} // namespace app
